// The line lock: one holder at a time, the holder named to whoever is refused, the lock gone
// with its holder, and the name of a location's line.
#include "test_folder.h"
#include "ops/location_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LockFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::CaseFolderPath("lock");
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(LockFolder, ASecondTakerIsRefusedAndToldWhoHoldsTheLine) {
    ops::LocationLock first;
    ASSERT_EQ(first.take(dir, "tcp-10.0.0.5-3001", ops::ThisProcess("TarvexApp", "North depot")),
              ops::LocationLock::Take::Taken);
    ops::LocationLock second;
    ASSERT_EQ(second.take(dir, "tcp-10.0.0.5-3001", ops::ThisProcess("tarvex", "Other name")),
              ops::LocationLock::Take::Held);
    EXPECT_EQ(second.holder().program, "TarvexApp");
    EXPECT_EQ(second.holder().location, "North depot");
    EXPECT_EQ(second.holder().pid, static_cast<long>(::getpid()));
    EXPECT_EQ(second.holder().describe().rfind("TarvexApp (pid " + std::to_string(::getpid()), 0), 0u);
    EXPECT_NE(second.holder().describe().find(" on North depot"), std::string::npos);
    EXPECT_FALSE(second.held());

    // Another line is free meanwhile.
    ops::LocationLock other;
    EXPECT_EQ(other.take(dir, "com3", ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Taken);

    first.release();
    EXPECT_EQ(second.take(dir, "tcp-10.0.0.5-3001", ops::ThisProcess("tarvex", "Other name")),
              ops::LocationLock::Take::Taken);
}

TEST_F(LockFolder, TheLockGoesWithAProcessThatEndsWithoutLettingGo) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ops::LocationLock lock;
        const bool taken = lock.take(dir, "com1", ops::ThisProcess("tarvex", "Dock")) ==
                           ops::LocationLock::Take::Taken;
        ::_exit(taken ? 0 : 1);  // no destructor runs: the system lets the lock go
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ops::LocationLock lock;
    EXPECT_EQ(lock.take(dir, "com1", ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Taken);
}

TEST_F(LockFolder, AFolderThatCannotBeMadeFailsWithThePath) {
    fs::create_directories(dir);
    { std::FILE* f = std::fopen((dir / "locks").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    ops::LocationLock lock;
    EXPECT_EQ(lock.take(dir, "com1", ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Failed);
    EXPECT_NE(lock.error().find("com1.lock"), std::string::npos) << lock.error();
}

TEST(LockHolder, TextReadsBackAndToleratesDamage) {
    const ops::LockHolder h{"tarvex", "North depot", "ops", 812};
    const ops::LockHolder back = ops::LockHolder::parse(h.text());
    EXPECT_EQ(back.program, "tarvex");
    EXPECT_EQ(back.location, "North depot");
    EXPECT_EQ(back.user, "ops");
    EXPECT_EQ(back.pid, 812);
    EXPECT_EQ(h.describe(), "tarvex (pid 812, user ops) on North depot");
    const ops::LockHolder damaged = ops::LockHolder::parse("pid=lots\nnoise\nprogram=x");
    EXPECT_EQ(damaged.pid, 0);
    EXPECT_EQ(damaged.program, "x");
    EXPECT_EQ(ops::LockHolder::parse("").describe(), "another program (pid 0)");
    // Anybody who can write the lock file chooses its text: it reaches a message escaped.
    const ops::LockHolder forged{"x\x1b]0;owned\a", "Dock\tA", "me\\you", 1};
    EXPECT_EQ(forged.describe(), "x\\033]0;owned\\a (pid 1, user me\\\\you) on Dock\\tA");
}

TEST(LineLockName, NamesTheLineNotTheLocation) {
    core::LocationRecord tcp{};
    tcp.type = core::kTypeTcpIp;
    core::SetFieldText(tcp.ipAddress, "10.0.0.5");
    core::SetFieldText(tcp.port, "3001");
    EXPECT_EQ(ops::LineLockName(tcp), "tcp-10.0.0.5-3001");
    core::SetFieldText(tcp.ipAddress, "../../etc/x y");
    EXPECT_EQ(ops::LineLockName(tcp), "tcp-.._.._etc_x_y-3001");  // never a path
    core::LocationRecord serial{};
    serial.type = core::kTypeModem;
    serial.comm.port = 4;
    EXPECT_EQ(ops::LineLockName(serial), "com4");
}

}  // namespace
