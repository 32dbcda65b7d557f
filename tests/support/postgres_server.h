// A PostgreSQL server of the test's own: initdb and pg_ctl into a temporary folder, listening on
// a socket in that folder only (no TCP port to collide with another suite's), stopped and removed
// at the end. The server refuses to run as root, so a test running as root (CI) runs it as the
// unprivileged user "nobody" through runuser.
#pragma once

#include "run_program.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer() { remove(); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster and starts it; false with error() on failure.
    bool start() {
        bin_ = BinFolder();
        if (bin_.empty()) return fail("no PostgreSQL server programs (scripts/setup installs postgresql)");
        char name[] = "/tmp/tarvex-pg-XXXXXX";
        if (!::mkdtemp(name)) return fail("no temporary folder");
        dir_ = name;
        std::filesystem::permissions(dir_, std::filesystem::perms(0755));
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody) return fail("no user nobody to run the server as");
            if (::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return fail("cannot give the folder to nobody");
        }
        const ProgramRun init = asServer("initdb", {"-D", data(), "-A", "trust", "-U", "tarvex", "-E", "UTF8", "--no-sync"});
        if (init.exitCode != 0) return fail("initdb: " + init.out);
        return startAgain();
    }

    // pg_ctl start on the cluster made by start() (after stop()).
    bool startAgain() {
        const std::string options = "-c listen_addresses='' -c unix_socket_directories=" + dir_.string() +
                                    " -c fsync=on -c synchronous_commit=on -c max_connections=200";
        const ProgramRun r = asServer("pg_ctl", {"-D", data(), "-l", (dir_ / "server.log").string(), "-w", "-t", "60",
                                                 "-o", options, "start"});
        if (r.exitCode != 0) return fail("pg_ctl start: " + r.out + log());
        running_ = true;
        return true;
    }

    // pg_ctl stop: "fast" ends the sessions cleanly; "immediate" is a crash (no checkpoint, the
    // server recovers from its log when it starts again).
    bool stop(const std::string& mode = "fast") {
        if (!running_) return true;
        const ProgramRun r = asServer("pg_ctl", {"-D", data(), "-m", mode, "-w", "-t", "60", "stop"});
        running_ = r.exitCode != 0;
        if (running_) return fail("pg_ctl stop: " + r.out);
        return true;
    }

    // libpq's URI of the database "postgres" over the folder's socket.
    std::string url() const {
        std::string host;
        for (char c : dir_.string()) host += c == '/' ? std::string("%2F") : std::string(1, c);
        return "postgresql://tarvex@/postgres?host=" + host;
    }
    const std::filesystem::path& folder() const { return dir_; }
    const std::string& error() const { return error_; }
    std::string log() const {
        std::ifstream in(dir_ / "server.log");
        std::ostringstream t;
        t << in.rdbuf();
        return t.str();
    }

private:
    static std::filesystem::path BinFolder() {
        std::error_code ec;
        std::filesystem::path best;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "pg_ctl") && e.path() > best.parent_path()) best = e.path() / "bin";
        return best;
    }
    std::string data() const { return (dir_ / "data").string(); }
    ProgramRun asServer(const std::string& program, std::vector<std::string> args) const {
        const std::string path = (bin_ / program).string();
        if (::geteuid() != 0) return RunProgram(path, args);
        args.insert(args.begin(), {"-u", "nobody", "--", path});
        return RunProgram("runuser", args, "/");
    }
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    void remove() {
        stop("immediate");
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    std::filesystem::path bin_;
    std::filesystem::path dir_;
    std::string error_;
    bool running_ = false;
};

}  // namespace testsupport
