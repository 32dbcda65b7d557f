// The command line of every program: an option it does not know, or a word too many, ends it
// with its usage on standard error and exit code 2, before it touches anything; --help shows the
// usage on standard output and ends with 0, also before it touches anything.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each row of the case table becomes one test that starts a built program as a child process and
// judges it only from outside. The fixture gives every test its own temporary folder with an empty
// work folder inside, which is passed to the run. The test then compares the exit code, looks for
// the usage line on the expected stream and its absence on the other, and checks that the work
// folder is still empty. The row also supplies the text of failure messages and part of the test's
// name.
struct Case {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    bool usageOnStdout;  // --help: usage to standard output; otherwise to standard error
    // The default lets rows stop after four values. Rows are filled by position, so a new field
    // belongs at the end, with a default of its own.
    bool noDisplay = false;  // run without any display, as over ssh
};

std::string Describe(const Case& c) {
    std::string s = c.program;
    for (const auto& a : c.args) s += " " + a;
    return c.noDisplay ? s + " (no display)" : s;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << Describe(c); }

class CommandLine : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string,
        // which afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "tarvex-cmdline-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Kept apart from dir_ itself, because stderr.txt is placed in dir_ and would spoil the
        // check for an empty folder.
        fs::create_directory(dir_ / "work");
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed removal here instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_P(CommandLine, RefusedOrHelpedBeforeDoingAnything) {
    const Case& c = GetParam();
    const std::string program = std::string(TARVEX_BINARY_DIR) + "/bin/" + c.program;
    const fs::path work = dir_ / "work";
    std::vector<std::string> args = c.args;
    std::string runWhat = program;
    if (c.noDisplay) {
        // env drops the three variables and then runs what follows, so the program's path must
        // come last, just ahead of its own arguments: {"-x"} becomes env -u ... TarvexApp -x.
        // QT_QPA_PLATFORM goes too, since an inherited value such as offscreen would let Qt start
        // without a display.
        args.insert(args.begin(), {"-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", program});
        runWhat = "env";
    }
    const testsupport::ProgramRun run =
        testsupport::RunProgram(runWhat, args, work.string(), (dir_ / "stderr.txt").string());

    EXPECT_EQ(run.exitCode, c.exitCode) << Describe(c) << "\nout: " << run.out << "\nerr: " << run.err;
    const std::string usage = std::string("usage: ") + c.program;
    const std::string& shown = c.usageOnStdout ? run.out : run.err;
    const std::string& quiet = c.usageOnStdout ? run.err : run.out;
    EXPECT_NE(shown.find(usage), std::string::npos) << Describe(c) << ": no usage in\n" << shown;
    // Only the usage line is barred from this stream; other output there does not fail the test.
    EXPECT_EQ(quiet.find(usage), std::string::npos) << Describe(c) << ": usage on the wrong stream";
    // Nothing is written: no file named after the option, no output file, no configuration.
    EXPECT_TRUE(fs::is_empty(work)) << Describe(c) << " left " << fs::directory_iterator(work)->path();
}

const Case kCases[] = {
    {"TarvexApp", {"--bogus"}, 2, false},
    {"TarvexApp", {"-x"}, 2, false},
    {"TarvexApp", {"stray.cfg"}, 2, false},
    {"TarvexApp", {"--exit-when-shown", "--bogus"}, 2, false},
    {"TarvexApp", {"--help"}, 0, true},
    {"TarvexApp", {"--help"}, 0, true, true},
    // Refused before Qt looks for a display.
    {"TarvexApp", {"--bogus"}, 2, false, true},
    {"TarvexApp", {"-x"}, 2, false, true},
    {"TarvexApp", {"stray.cfg"}, 2, false, true},
    {"TarvexApp", {"-platform", "offscreen", "--exit-when-shown", "--bogus"}, 2, false, true},
    {"TarvexApp", {"-style=fusion", "-platform", "offscreen", "stray.cfg"}, 2, false, true},
    {"TarvexApp", {"-platform", "offscreen", "-h"}, 0, true, true},
    {"tarvex-sim", {"--bogus"}, 2, false},
    {"tarvex-sim", {"--demo", "--bogus"}, 2, false},
    {"tarvex-sim", {"--demo", "one.sim"}, 2, false},
    {"tarvex-sim", {"--help"}, 0, true},
    {"vorna2txt", {"--bogus", "VORNA.TAB"}, 2, false},
    {"vorna2txt", {"-x", "VORNA.TAB"}, 2, false},
    {"vorna2txt", {"A.TAB", "B.TXT", "C"}, 2, false},
    {"vorna2txt", {}, 2, false},
    {"vorna2txt", {"--help"}, 0, true},
    {"vorna-sample", {"--bogus"}, 2, false},
    {"vorna-sample", {"--bogus", "10"}, 2, false},
    {"vorna-sample", {"OUT.TAB", "--records"}, 2, false},
    {"vorna-sample", {}, 2, false},
    {"vorna-sample", {"--help"}, 0, true},
    {"tarvex-democfg", {"--help"}, 0, true},
    {"tarvex-democfg", {"-h"}, 0, true},
    {"tarvex-democfg", {"--bogus"}, 2, false},
    {"tarvex-democfg", {"a.cfg", "b.cfg"}, 2, false},
    {"tarvex-democfg", {"a.cfg", "0"}, 2, false},
    {"tarvex-democfg", {"a.cfg", "3002", "extra"}, 2, false},
    {"tarvex-democfg", {}, 2, false},
#ifdef TARVEX_HAVE_CLI
    {"tarvex", {"--bogus"}, 2, false},
    {"tarvex", {"list", "--bogus"}, 2, false},
    {"tarvex", {"no-such-command"}, 2, false},
    {"tarvex", {"--help"}, 0, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(EveryProgram, CommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             // The index keeps names unique, as GoogleTest requires, because
                             // programs recur in the table. A row inserted in the middle renumbers
                             // the tests after it.
                             std::string name = std::to_string(p.index) + "_" + p.param.program;
                             // GoogleTest allows only letters, digits and underscores here, so row
                             // 12 turns from 12_tarvex-sim into 12_tarvex_sim.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
