// tarvex run as its users run it: the program from the build tree in a process of its own,
// on a configuration file written for the test, against simulated lines served in this
// process. Each test has its own folder, state folder (journal, locks) and configuration.
#pragma once

#include "test_folder.h"
#include "core/address.h"
#include "core/config_block.h"
#include "core/config_file.h"
#include "tarvex/sim/sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clitest {

namespace fs = std::filesystem;

struct Ran {
    int exit = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Runs tarvex with args, environment as this process has it; stdout and stderr apart.
inline Ran RunTarvex(const std::vector<std::string>& args, const fs::path& scratch) {
    // A run that hangs ends after 90 s with exit status 124 and whatever it said, so the test
    // fails with the reason instead of running into the CTest time-out.
    std::string command = "timeout -k 5 90 '" TARVEX_BINARY_DIR "/bin/tarvex'";
    for (const std::string& a : args) {
        std::string quoted = "'";
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    Ran r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// "Run 20261220T020013Z-812 poll: exit 0" becomes "Run ID poll: exit 0".
inline std::string MaskRunId(std::string line) {
    for (std::size_t at = 0; (at = line.find("Run ", at)) != std::string::npos; at += 4) {
        const std::size_t from = at + 4, to = line.find(' ', from);
        if (from < line.size() && line[from] >= '0' && line[from] <= '9' && to != std::string::npos)
            line.replace(from, to - from, "ID");
    }
    return line;
}

class TarvexCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshCaseFolder("cli");
        fs::create_directories(dir / "local");
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        std::memset(static_cast<void*>(&config), 0, sizeof config);
    }
    void TearDown() override {
        for (auto& s : servers) s->stop();
        fs::remove_all(dir);
    }

    // A line that lives until the servers have stopped. A line declared in the test body would
    // die before TearDown stops its server, whose thread may still be taking the last bytes
    // tarvex sent and would lock the dead line.
    tarvex::sim::Line& newLine() { return servedLines.emplace_back(); }

    // Serves l (a line of newLine() or of the fixture) on a free loopback port; the port.
    int serve(tarvex::sim::Line& l) {
        servers.push_back(std::make_unique<tarvex::sim::Server>(l));
        const int port = servers.back()->startTcp(0);
        EXPECT_GT(port, 0) << servers.back()->error();
        return port;
    }

    // A location in the next free slot, addresses in use as given, the test's local folder.
    core::LocationRecord& location(const std::string& name, std::uint8_t type, const std::string& addresses,
                                   const fs::path& directory = {}) {
        const int i = core::FindLocationByName(config, "");
        EXPECT_GE(i, 0);
        core::LocationRecord& r = config.locations[i];
        core::InitNewRecord(r, (directory.empty() ? dir / "local" : directory).string() + "/");
        r.type = type;
        core::SetFieldText(r.name, name);
        for (auto& f : r.addressFlags) f = 0;
        for (char a : addresses) r.addressFlags[core::AddressIndexChecked(a)] = 1;
        return r;
    }
    core::LocationRecord& tcpLocation(const std::string& name, const std::string& addresses, int port,
                                      const char* timeout = "1", const fs::path& directory = {}) {
        core::LocationRecord& r = location(name, core::kTypeTcpIp, addresses, directory);
        core::SetFieldText(r.ipAddress, "127.0.0.1");
        core::SetFieldText(r.port, std::to_string(port));
        core::SetFieldText(r.timeout, timeout);
        return r;
    }

    // tarvex --config <the test's file> args...
    Ran tarvex(std::vector<std::string> args) {
        const fs::path cfg = dir / "TarvexApp.cfg";
        EXPECT_TRUE(core::WriteConfiguration(config, cfg.string()));
        args.insert(args.begin(), {"--config", cfg.string()});
        return RunTarvex(args, dir);
    }

    std::vector<std::string> journal() const { return Lines(ReadFile(dir / "state" / "TarvexApp" / "journal.log")); }
    // The journal lines without their date and time, a run's id shown as "ID".
    std::vector<std::string> journalEntries() const {
        std::vector<std::string> out;
        for (const std::string& l : journal()) out.push_back(MaskRunId(l.size() > 20 ? l.substr(20) : l));
        return out;
    }

    fs::path local(const std::string& name) const { return dir / "local" / name; }

    fs::path dir;
    core::ConfigBlock config;
    std::list<tarvex::sim::Line> servedLines;  // before servers: the servers go first
    std::vector<std::unique_ptr<tarvex::sim::Server>> servers;
};

}  // namespace clitest
