// Debian's ser2net as the network terminal server in front of a device (the simulator's
// pseudo-terminal): a telnet accepter with the com-port option on a free loopback port, started
// for the test and stopped with it. Header only, for the tests without the window support.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class Ser2net {
public:
    Ser2net() = default;
    ~Ser2net() { stop(); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Serves device on 127.0.0.1; folder takes its configuration and its output. false with
    // error() set when it is not installed or does not listen within five seconds.
    bool start(const std::string& device, const std::filesystem::path& folder) {
        const std::string program = find();
        if (program.empty()) return fail("ser2net is not installed (scripts/setup installs it)");
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = freePort();
            if (port_ == 0) return fail("no free loopback port");
            const std::filesystem::path config = folder / "ser2net.yaml";
            std::ofstream(config) << "connection: &line\n"
                                     "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                                     "  connector: serialdev," << device << ",9600n81,local\n"
                                     "  options:\n"
                                     "    kickolduser: true\n";
            log_ = folder / "ser2net.log";
            pid_ = ::fork();
            if (pid_ == 0) {
                const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out >= 0) {
                    ::dup2(out, 1);
                    ::dup2(out, 2);
                }
                // -n: stays in the foreground; -d: says what it does; -P: its pid file in the folder.
                const std::string pidFile = (folder / "ser2net.pid").string();
                ::execl(program.c_str(), program.c_str(), "-n", "-d", "-c", config.c_str(), "-P", pidFile.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (pid_ < 0) return fail("cannot start ser2net");
            if (waitListening()) return true;
            stop();
        }
        return fail("ser2net did not listen: " + logText());
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int port() const { return port_; }
    std::string portMapEntry() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    const std::string& error() const { return error_; }
    std::string logText() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static std::string find() {
        for (const char* p : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
            if (::access(p, X_OK) == 0) return p;
        return {};
    }

    // A port the system just handed out, given back for ser2net (which may, rarely, lose it to
    // another program first: start() tries again).
    static int freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(s);
        return port;
    }

    // Looks for the listener in the system's table rather than connecting: a connection would
    // open the device, which the simulator would take for a program opening its port.
    bool waitListening() {
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", unsigned(port_));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // it ended (its port taken, say): nothing left to stop
                return false;
            }
            std::ifstream tcp("/proc/net/tcp");
            std::string line;
            while (std::getline(tcp, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state;
                fields >> slot >> local >> remote >> state;
                if (local == wanted && state == "0A") return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path log_;
    std::string error_;
};

}  // namespace testsupport
