// tarvex get and put as a user's files see them: a copy from the terminal replaces the old file
// whole or not at all (its permission bits kept, a link in the folder never followed), a
// terminal that sends more or less than it announced fails the copy, several files go in one
// run, and a line cut under a put is said plainly.
#include "cli_fixture.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <sys/stat.h>

using tarvex::sim::Model;
using namespace clitest;

namespace {

class Files : public TarvexCli {
protected:
    void SetUp() override {
        TarvexCli::SetUp();
        line.add('B', Model::KV450).putFile("EMPLOYEE.TXT", std::string_view("0001,ANNA\r\n"));
        line.edit('B', [](tarvex::sim::Terminal& t) {
            t.putFile("PRICES.TXT", std::string_view("1.00\r\n"));
            t.putFile("LOG.DAT", std::string_view("log"));
        });
        port = serve(line);
        tcpLocation("Depot", "B", port);
    }
    std::string fileOn(const std::string& name) {
        std::string data = "<none>";
        line.inspect('B', [&](const tarvex::sim::Terminal& t) {
            if (auto it = t.files.find(name); it != t.files.end()) data.assign(it->second.data.begin(), it->second.data.end());
        });
        return data;
    }
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }
    tarvex::sim::Line line;
    int port = 0;
};

TEST_F(Files, GetReplacesTheOldFileWholeKeepingItsBitsAndNeverFollowsALink) {
    std::ofstream(local("EMPLOYEE.TXT")) << "old";
    ::chmod(local("EMPLOYEE.TXT").c_str(), 0600);
    const Ran g = tarvex({"get", "Depot", "B:EMPLOYEE.TXT", "--force"});
    ASSERT_EQ(g.exit, 0) << g.err;
    EXPECT_EQ(ReadFile(local("EMPLOYEE.TXT")), "0001,ANNA\r\n");
    EXPECT_EQ(Mode(local("EMPLOYEE.TXT")), 0600u) << "a private file stays private";

    // A dangling link in the local folder: without --force it is a file that is there; with it
    // the link itself is replaced and nothing is made where it pointed.
    fs::create_directories(dir / "outside");
    fs::create_symlink(dir / "outside" / "MADE.TXT", local("PRICES.TXT"));
    EXPECT_EQ(tarvex({"get", "Depot", "B:PRICES.TXT"}).exit, 4);
    const Ran forced = tarvex({"get", "Depot", "B:PRICES.TXT", "--force"});
    ASSERT_EQ(forced.exit, 0) << forced.err;
    EXPECT_FALSE(fs::is_symlink(local("PRICES.TXT")));
    EXPECT_EQ(ReadFile(local("PRICES.TXT")), "1.00\r\n");
    EXPECT_FALSE(fs::exists(dir / "outside" / "MADE.TXT"));
}

TEST_F(Files, ATerminalThatSendsMoreOrLessThanItAnnouncedFailsAndTheOldFileStays) {
    const struct {
        std::size_t bytes;
        bool endless;
        std::string announced;
        std::string says;
    } cases[] = {
        {240, true, "2048", "B:\\EMPLOYEE.TXT: the terminal sent more than the 2048 bytes it announced"},
        {1200, false, "5000", "B:\\EMPLOYEE.TXT: the file ended at 1200 of the 5000 bytes the terminal announced"},
    };
    for (const auto& c : cases) {
        std::ofstream(local("EMPLOYEE.TXT")) << "old";
        line.edit('B', [&](tarvex::sim::Terminal& t) {
            t.putFile("EMPLOYEE.TXT", std::string(c.bytes, 'e'));
            t.files["EMPLOYEE.TXT"].endless = c.endless;
            t.files["EMPLOYEE.TXT"].announced = c.announced;
        });
        const Ran g = tarvex({"get", "Depot", "B:EMPLOYEE.TXT", "--force"});
        EXPECT_EQ(g.exit, 1) << c.says;
        EXPECT_NE(g.err.find(c.says), std::string::npos) << g.err;
        EXPECT_EQ(ReadFile(local("EMPLOYEE.TXT")), "old") << c.says;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "local"), fs::directory_iterator()), 1)
            << "no partial file left: " << c.says;
        const auto j = journalEntries();
        EXPECT_NE(std::find(j.begin(), j.end(), "tarvex\tDepot\tB\tInfo\t" + c.says + "; the local file was left as it was"),
                  j.end())
            << "the failure is in the journal";
    }
}

TEST_F(Files, SeveralFilesInOneRunAndASecondTerminalNameRefused) {
    // A pattern, matched without regard to case, into a folder.
    fs::create_directories(dir / "in");
    const Ran g = tarvex({"--json", "get", "Depot", "b:*.txt", (dir / "in").string()});
    ASSERT_EQ(g.exit, 0) << g.err;
    EXPECT_EQ(ReadFile(dir / "in" / "EMPLOYEE.TXT"), "0001,ANNA\r\n");
    EXPECT_EQ(ReadFile(dir / "in" / "PRICES.TXT"), "1.00\r\n");
    EXPECT_FALSE(fs::exists(dir / "in" / "LOG.DAT"));
    const auto lines = Lines(g.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) EXPECT_EQ(nlohmann::json::parse(l)["type"], "get");

    // get LOC B:X B:Y names a second terminal file where a local one belongs: refused, and no
    // file "B:Y" is made.
    const Ran two = tarvex({"get", "Depot", "B:EMPLOYEE.TXT", "B:PRICES.TXT"});
    EXPECT_EQ(two.exit, 2);
    EXPECT_NE(two.err.find("a second terminal file 'B:PRICES.TXT'"), std::string::npos) << two.err;
    EXPECT_FALSE(fs::exists("B:PRICES.TXT"));
    EXPECT_FALSE(fs::exists(local("EMPLOYEE.TXT")));
    EXPECT_EQ(tarvex({"get", "Depot", "B:*.NONE"}).exit, 1);

    // Several local files to one address, under their own names.
    std::ofstream(dir / "ONE.TXT") << "one";
    std::ofstream(dir / "TWO.TXT") << "two";
    const Ran p = tarvex({"put", "Depot", (dir / "ONE.TXT").string(), (dir / "TWO.TXT").string(), "b"});
    ASSERT_EQ(p.exit, 0) << p.err;
    EXPECT_EQ(fileOn("ONE.TXT"), "one");
    EXPECT_EQ(fileOn("TWO.TXT"), "two");
    EXPECT_EQ(tarvex({"put", "Depot", (dir / "ONE.TXT").string(), (dir / "TWO.TXT").string(), "B:X.TXT"}).exit, 2);
}

TEST_F(Files, ALineCutUnderAPutIsALostLineAndThePartialFileIsSaid) {
    std::ofstream(dir / "BIG.DAT") << std::string(6000, 'b');
    tarvex::sim::Faults cut;
    cut.cutAfter = 20;  // a few blocks into the copy
    line.setFaults(cut);
    const Ran p = tarvex({"put", "Depot", (dir / "BIG.DAT").string(), "B"});
    line.setFaults({});
    EXPECT_EQ(p.exit, 3) << p.err;
    EXPECT_NE(p.err.find("the line was lost"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("a partial B:\\BIG.DAT may be left on the terminal in <USE>"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("tarvex delete Depot B:BIG.DAT"), std::string::npos) << p.err;
}

}  // namespace
