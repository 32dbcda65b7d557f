// tarvex fleet run as the operators run it: programs from the build tree in processes of their own
// (each with a state folder of its own, as separate machines have), over simulated lines served in
// this process, into a store the test starts. Each line has one terminal whose records name the
// line and their number, so that what reached the store can be checked record by record.
#pragma once

#include "postgres_server.h"
#include "spawned_program.h"
#include "tcp_lines_config.h"
#include "test_folder.h"
#include "core/address.h"
#include "core/config_block.h"
#include "core/config_file.h"
#include "store/store.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fleettest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tarvex process: its id, and where its output goes.
struct Process {
    pid_t pid = -1;
    fs::path out, err;
    int status = -1;  // the exit code once ended; 128 + n after signal n
    std::string output() const { return ReadText(out); }
    std::string errors() const { return ReadText(err); }
};

class FleetTest : public ::testing::Test {
protected:
    void SetUp() override { dir = testsupport::FreshCaseFolder("fleet"); }
    void TearDown() override {
        for (Process& p : running)
            if (p.pid > 0 && p.status < 0) {
                ::kill(p.pid, SIGKILL);
                ::waitpid(p.pid, nullptr, 0);
            }
        for (auto& s : servers) s->stop();
        if (!HasFailure()) fs::remove_all(dir);
    }

    static std::string RecordText(int line, int n) {
        char text[32];
        std::snprintf(text, sizeof text, "L%03d-%05d,IN\r\n", line, n);
        return text;
    }
    static std::string LineName(int line) { return "Line " + std::to_string(line); }

    // count lines, each with a terminal at A holding records records, served on free ports.
    void makeLines(int count, int records) {
        for (int i = 0; i < count; ++i) {
            tarvex::sim::Line& l = lines.emplace_back();
            tarvex::sim::Terminal& t = l.add('A', tarvex::sim::Model::KV450);
            for (int n = 1; n <= records; ++n) t.queueRecord(RecordText(i, n));
            servers.push_back(std::make_unique<tarvex::sim::Server>(l));
            ports.push_back(servers.back()->startTcp(0));
            ASSERT_GT(ports.back(), 0) << servers.back()->error();
        }
        recordsPerLine = records;
    }

    // Configuration files of at most 32 locations each, imported into the store.
    void importLines(const std::string& url, const std::string& every = "1h") {
        ASSERT_EQ(run({"store", "init", "--store", url}), 0);
        for (std::size_t first = 0; first < ports.size(); first += core::kLocationCount) {
            std::vector<std::pair<std::string, int>> chunk;
            for (std::size_t i = first; i < std::min(ports.size(), first + core::kLocationCount); ++i)
                chunk.emplace_back(LineName(static_cast<int>(i)), ports[i]);
            const fs::path cfg = dir / ("lines-" + std::to_string(first) + ".cfg");
            ASSERT_TRUE(testsupport::WriteTcpLinesConfig(cfg.string(), chunk, (dir / "local").string()));
            ASSERT_EQ(run({"fleet", "import", cfg.string(), "--every", every, "--store", url}), 0);
        }
    }

    // Starts tarvex with args; its state folder is dir/NAME-state; env: more variables, NAME=VALUE.
    Process& start(const std::string& name, const std::vector<std::string>& args,
                   std::vector<std::string> env = {}) {
        Process& p = running.emplace_back();
        p.out = dir / (name + ".out");
        p.err = dir / (name + ".err");
        env.push_back("XDG_STATE_HOME=" + (dir / (name + "-state")).string());
        p.pid = testsupport::SpawnProgram(TARVEX_BINARY_DIR "/bin/tarvex", args, env, p.out.string(), p.err.string());
        EXPECT_GT(p.pid, 0);
        return p;
    }

    // Waits for p to end, at most limit; a process still running then is killed (status -1).
    int wait(Process& p, std::chrono::seconds limit = 240s) {
        p.status = testsupport::WaitProgram(p.pid, limit);
        if (p.status == -1) ADD_FAILURE() << "tarvex did not end: " << p.errors();
        return p.status;
    }

    // tarvex with args to its end; its exit code.
    int run(const std::vector<std::string>& args, std::string* out = nullptr) {
        Process& p = start("run" + std::to_string(++runs), args);
        const int code = wait(p, 60s);
        EXPECT_TRUE(code == 0 || out) << p.errors();
        if (out) *out = p.output() + p.errors();
        return code;
    }

    // Waits until ready() holds (checked every 20 ms), at most limit.
    static bool waitFor(const std::function<bool()>& ready, std::chrono::seconds limit = 120s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    static std::unique_ptr<store::Store> openStore(const std::string& url) {
        std::string error;
        auto s = store::Open(url, &error);
        EXPECT_TRUE(s) << error;
        return s;
    }

    static std::vector<store::Stored> allRecords(store::Store& s) {
        std::vector<store::Stored> out;
        store::RecordQuery q;
        q.limit = 10000;
        for (;;) {
            const auto page = s.records(q);
            if (!page || page->empty()) break;
            out.insert(out.end(), page->begin(), page->end());
            q.after = page->back().seq;
        }
        return out;
    }

    // Records the terminal of line i has had acknowledged.
    std::uint64_t delivered(std::size_t i) {
        std::uint64_t n = 0;
        auto it = lines.begin();
        std::advance(it, static_cast<long>(i));
        it->inspect('A', [&](const tarvex::sim::Terminal& t) { n = t.recordsDelivered; });
        return n;
    }
    // Records acknowledged on all lines: each is in the store, since the poller acknowledges only
    // what it has committed. Asked of the terminals, at once, so that a wait for a point in the
    // middle of a fast poll does not miss it (reading the store back takes ever longer as it fills).
    std::uint64_t deliveredInAll() {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) n += delivered(i);
        return n;
    }

    // Every record of every line once in the store, in each line's order, and every terminal
    // emptied (so the lines of a poller that died were finished by the others).
    void expectEveryRecordOnce(const std::string& url) {
        auto s = openStore(url);
        ASSERT_TRUE(s);
        const auto records = allRecords(*s);
        std::map<std::string, std::vector<std::string>> byLine;
        std::set<std::string> seen;
        for (const auto& r : records) {
            const std::string text(r.bytes.begin(), r.bytes.end());
            EXPECT_TRUE(seen.insert(text).second) << "stored twice: " << text;
            byLine[r.location].push_back(text);
        }
        EXPECT_EQ(records.size(), ports.size() * static_cast<std::size_t>(recordsPerLine));
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const auto& got = byLine[LineName(static_cast<int>(i))];
            ASSERT_EQ(got.size(), static_cast<std::size_t>(recordsPerLine)) << LineName(static_cast<int>(i));
            for (int n = 0; n < recordsPerLine; ++n)
                ASSERT_EQ(got[static_cast<std::size_t>(n)], RecordText(static_cast<int>(i), n + 1)) << "out of order";
            EXPECT_EQ(delivered(i), static_cast<std::uint64_t>(recordsPerLine)) << LineName(static_cast<int>(i));
        }
        for (const store::Line& l : s->lines().value_or(std::vector<store::Line>{}))
            EXPECT_EQ(l.lastResult, "done") << l.name << ": " << l.lastFailure;
    }

    // The holders of the leases that are running now.
    static std::vector<std::string> holders(const std::string& url) {
        std::vector<std::string> out;
        std::string error;
        auto s = store::Open(url, &error);
        if (!s) return out;
        const auto now = s->now();
        for (const store::Line& l : s->lines().value_or(std::vector<store::Line>{}))
            if (!l.holder.empty() && now && l.leaseUntil > *now) out.push_back(l.holder);
        return out;
    }
    static bool holdsAny(const std::string& url, pid_t pid) {
        for (const std::string& h : holders(url))
            if (h.find(":" + std::to_string(pid) + "/") != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    std::list<tarvex::sim::Line> lines;  // before servers: the servers go first
    std::vector<std::unique_ptr<tarvex::sim::Server>> servers;
    std::vector<int> ports;
    int recordsPerLine = 0;
    std::list<Process> running;
    int runs = 0;
};

}  // namespace fleettest
