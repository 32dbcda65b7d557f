// Runs one of the built programs as an operator would from a shell, and keeps what it said.
// Header only, so that tests without the window support can use it too.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;  // -1: it did not end by itself (signal) or could not be started
    std::string out;    // standard output (and standard error, when they were joined)
    std::string err;    // standard error, when it was kept apart
};

inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs program with args in folder (when given). errFile empty: standard error joins the
// output; else it goes to that file and comes back in err.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder = {}, const std::string& errFile = {}) {
    std::string command;
    if (!folder.empty()) command = "cd " + ShellQuoted(folder) + " && ";
    command += ShellQuoted(program);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    command += errFile.empty() ? std::string(" 2>&1") : " 2>" + ShellQuoted(errFile);
    ProgramRun run;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p) return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0) run.out.append(buffer.data(), n);
    const int status = ::pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!errFile.empty()) {
        std::ifstream in(errFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        run.err = text.str();
    }
    return run;
}

}  // namespace testsupport
