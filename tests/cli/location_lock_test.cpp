// The line lock: one holder at a time on the whole machine, whichever user and state folder,
// the holder named to whoever is refused, the lock gone with its holder, and the key of a
// location's line.
#include "ports_file.h"
#include "test_folder.h"
#include "ops/location_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The lock is the machine's: names of this test process's own, so that test programs running
// side by side never meet on one.
std::string Own(const std::string& name) { return name + "-t" + std::to_string(::getpid()); }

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
    ASSERT_EQ(first.take(dir, Own("tcp-10.0.0.5-3001"), ops::ThisProcess("TarvexApp", "North depot")),
              ops::LocationLock::Take::Taken);
    ops::LocationLock second;
    ASSERT_EQ(second.take(dir, Own("tcp-10.0.0.5-3001"), ops::ThisProcess("tarvex", "Other name")),
              ops::LocationLock::Take::Held);
    EXPECT_EQ(second.holder().program, "TarvexApp");
    EXPECT_EQ(second.holder().location, "North depot");
    EXPECT_EQ(second.holder().pid, static_cast<long>(::getpid()));
    EXPECT_EQ(second.holder().describe().rfind("TarvexApp (pid " + std::to_string(::getpid()), 0), 0u);
    EXPECT_NE(second.holder().describe().find(" on North depot"), std::string::npos);
    EXPECT_FALSE(second.held());

    // Another line is free meanwhile.
    ops::LocationLock other;
    EXPECT_EQ(other.take(dir, Own("com3"), ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Taken);

    first.release();
    EXPECT_EQ(second.take(dir, Own("tcp-10.0.0.5-3001"), ops::ThisProcess("tarvex", "Other name")),
              ops::LocationLock::Take::Taken);
}

TEST_F(LockFolder, TheLockGoesWithAProcessThatEndsWithoutLettingGo) {
    const std::string line = Own("com1");  // named before the fork: the pid is in it
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ops::LocationLock lock;
        const bool taken = lock.take(dir, line, ops::ThisProcess("tarvex", "Dock")) ==
                           ops::LocationLock::Take::Taken;
        ::_exit(taken ? 0 : 1);  // no destructor runs: the system lets the lock go
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ops::LocationLock lock;
    EXPECT_EQ(lock.take(dir, line, ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Taken);
}

TEST_F(LockFolder, AFolderThatCannotBeMadeFailsWithThePath) {
    fs::create_directories(dir);
    { std::FILE* f = std::fopen((dir / "locks").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    ops::LocationLock lock;
    EXPECT_EQ(lock.take(dir, Own("com1"), ops::ThisProcess("tarvex", "Dock")), ops::LocationLock::Take::Failed);
    EXPECT_NE(lock.error().find(Own("com1") + ".lock"), std::string::npos) << lock.error();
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

TEST_F(LockFolder, TheLockHoldsBetweenUsersAndStateFoldersAndNamesTheOtherHolder) {
    // Another user, with a state folder of its own, holds the line: this user is refused all
    // the same, and told the holder's pid and user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to run a child as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const fs::path theirs = dir / "theirs";
    fs::create_directories(theirs);
    fs::permissions(dir, fs::perms::all);
    fs::permissions(theirs, fs::perms::all);
    const std::string line = Own("tcp-10.0.0.9-4000");  // named before the fork: the pid is in it
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
        ops::LocationLock lock;
        const bool taken = lock.take(theirs, line, ops::ThisProcess("tarvex", "Theirs")) ==
                           ops::LocationLock::Take::Taken;
        char c = taken ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(taken ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ops::LocationLock mine;
    EXPECT_EQ(mine.take(dir / "mine", line, ops::ThisProcess("tarvex", "Mine")),
              ops::LocationLock::Take::Held);
    EXPECT_EQ(mine.holder().pid, long(child));
    EXPECT_EQ(mine.holder().user, "nobody");
    EXPECT_NE(mine.holder().describe().find("user nobody"), std::string::npos) << mine.holder().describe();
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mine.take(dir / "mine", line, ops::ThisProcess("tarvex", "Mine")),
              ops::LocationLock::Take::Taken);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(LineLockName, KeysTheLineNotItsSpelling) {
    // TCP/IP: the host resolved and the port read as a number.
    const struct {
        const char* host;
        const char* port;
    } one[] = {{"127.0.0.1", "3001"}, {"localhost", "3001"}, {"127.0.0.1", "03001"}, {"LOCALHOST", " 3001"}};
    for (const auto& c : one) EXPECT_EQ(ops::TcpLineKey(c.host, c.port), "tcp-127.0.0.1-3001") << c.host << ":" << c.port;
    EXPECT_NE(ops::TcpLineKey("127.0.0.1", "3002"), ops::TcpLineKey("127.0.0.1", "3001"));
    EXPECT_EQ(ops::TcpLineKey("no-such-host.invalid", "1"), "tcp-no-such-host.invalid-1") << "kept as written";

    core::LocationRecord tcp{};
    tcp.type = core::kTypeTcpIp;
    core::SetFieldText(tcp.ipAddress, "../../etc/x y");
    core::SetFieldText(tcp.port, "3001");
    EXPECT_EQ(ops::LineLockName(tcp), "tcp-.._.._etc_x_y-3001");  // never a path

    // Serial and modem lines: the device the port map names, links resolved, so that two COM
    // numbers naming one device share the lock.
    const fs::path folder = testsupport::CaseFolderPath("lockdev");
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "ttyX") << "";
    fs::create_symlink(folder / "ttyX", folder / "by-id-link");
    PortsFileEntry direct((folder / "ttyX").string()), linked((folder / "by-id-link").string());
    ASSERT_GT(direct.number(), 0);
    ASSERT_GT(linked.number(), 0);
    core::LocationRecord a{}, b{};
    a.type = core::kTypeDirect;
    a.comm.port = direct.number();
    b.type = core::kTypeModem;
    b.comm.port = linked.number();
    EXPECT_EQ(ops::LineLockName(a), ops::LineLockName(b));
    EXPECT_EQ(ops::SerialLineKey(direct.number()), "serial-" + (folder / "ttyX").string());
    fs::remove_all(folder);

    // No lock name is a device name of Windows, which would open the device instead of a file.
    core::LocationRecord com1{};
    com1.type = core::kTypeDirect;
    com1.comm.port = 1;
    for (const core::LocationRecord* l : {&com1, &tcp}) {
        const std::string name = ops::LineLockName(*l);
        EXPECT_TRUE(name.rfind("serial-", 0) == 0 || name.rfind("tcp-", 0) == 0) << name;
        for (const char* reserved : {"com1", "COM1", "nul", "con", "aux", "prn", "lpt1"})
            EXPECT_NE(name, reserved);
    }
}

}  // namespace
