// tarvex-democfg as scripts/demo runs it: the demo location goes into an empty configuration,
// on the port given, and a configuration that already holds a location is left as it was.
#include "core/config_block.h"
#include "core/config_file.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class DemoConfig : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvex-democfg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs it with HOME in the test's folder, so the demo folder is made there.
    testsupport::ProgramRun democfg(std::vector<std::string> args) {
        args.insert(args.begin(), {"HOME=" + dir_.string(), std::string(TARVEX_BINARY_DIR) + "/bin/tarvex-democfg"});
        return testsupport::RunProgram("env", args);
    }
    std::string cfg() const { return (dir_ / "TarvexApp.cfg").string(); }
    fs::path dir_;
};

TEST_F(DemoConfig, WritesTheDemoLineOnThePortGivenOnce) {
    for (const auto& [port, expected] : {std::pair<const char*, const char*>{nullptr, "3001"}, {"3002", "3002"}}) {
        fs::remove(cfg());
        std::vector<std::string> args{cfg()};
        if (port) args.push_back(port);
        const auto run = democfg(args);
        ASSERT_EQ(run.exitCode, 0) << run.out;

        core::ConfigBlock block;
        ASSERT_TRUE(core::ReadConfiguration(block, cfg()));
        const core::LocationRecord& r = block.locations[block.currentIndex];
        EXPECT_EQ(core::FieldText(r.name), "Demo line");
        EXPECT_EQ(core::FieldText(r.ipAddress), "127.0.0.1");
        EXPECT_EQ(core::FieldText(r.port), expected);
        EXPECT_EQ(r.type, core::kTypeTcpIp);
        EXPECT_TRUE(fs::is_directory(dir_ / "TarvexDemo"));
    }
    // Run again on another port: the location the operator has is kept.
    const auto before = fs::last_write_time(cfg());
    ASSERT_EQ(democfg({cfg(), "4000"}).exitCode, 0);
    core::ConfigBlock block;
    ASSERT_TRUE(core::ReadConfiguration(block, cfg()));
    EXPECT_EQ(core::FieldText(block.locations[block.currentIndex].port), "3002");
    EXPECT_EQ(fs::last_write_time(cfg()), before);
}

}  // namespace
