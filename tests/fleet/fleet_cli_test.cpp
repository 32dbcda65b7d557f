// The fleet's commands as an operator types them, on a SQLite store in the test's folder: lines in
// from a configuration file and from a location export, the schedule options, pause, the records
// out in each format (polldat byte for byte what tarvex poll writes to the poll file), and a
// password in a store URL that no message and no journal line shows.
#include "fleet_fixture.h"

#include <nlohmann/json.hpp>

namespace fleettest {
namespace {

class FleetCli : public FleetTest {
protected:
    void SetUp() override {
        FleetTest::SetUp();
        url = "sqlite:" + (dir / "fleet.sqlite").string();
    }
    // tarvex args --store url: the exit code, stdout and stderr together in *said.
    int tarvex(std::vector<std::string> args, std::string* said = nullptr) {
        args.insert(args.end(), {"--store", url});
        std::string out;
        const int code = run(args, &out);
        if (said) *said = out;
        return code;
    }
    std::vector<std::string> listed() {
        std::string out;
        EXPECT_EQ(tarvex({"fleet", "list", "--json"}, &out), 0) << out;
        std::vector<std::string> names;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            const auto o = nlohmann::json::parse(line, nullptr, false);
            if (o.is_object() && o.contains("name"))
                names.push_back(o["name"].get<std::string>() + (o["paused"].get<bool>() ? " paused" : "") + " " +
                                o["schedule"].get<std::string>());
        }
        return names;
    }
    std::string url;
};

TEST_F(FleetCli, LinesComeFromAConfigurationFileOrAnExportAndArePausedAndRemovedByName) {
    ASSERT_NO_FATAL_FAILURE(makeLines(2, 3));
    const fs::path cfg = dir / "two.cfg";
    ASSERT_TRUE(testsupport::WriteTcpLinesConfig(cfg.string(), {{"North", ports[0]}, {"South", ports[1]}},
                                                 (dir / "local").string()));
    std::string said;
    EXPECT_EQ(tarvex({"fleet", "list"}, &said), 7) << "no schema yet: " << said;
    EXPECT_NE(said.find("store init"), std::string::npos) << said;
    ASSERT_EQ(tarvex({"store", "init"}), 0);
    ASSERT_EQ(tarvex({"fleet", "import", cfg.string(), "--every", "90m"}), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"North every 1h30m", "South every 1h30m"}));
    EXPECT_EQ(tarvex({"fleet", "import", cfg.string()}, &said), 7) << said;
    EXPECT_NE(said.find("already"), std::string::npos) << said;

    // The export tarvex location writes, taken as it is, replacing the lines of the same names.
    std::string exported;
    ASSERT_EQ(run({"--config", cfg.string(), "location", "export"}, &exported), 0) << exported;
    const fs::path json = dir / "export.json";
    std::ofstream(json) << exported;
    ASSERT_EQ(tarvex({"fleet", "import", json.string(), "--daily", "02:30", "--replace"}), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"North daily 02:30", "South daily 02:30"}));

    ASSERT_EQ(tarvex({"fleet", "pause", "South"}), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"North daily 02:30", "South paused daily 02:30"}));
    ASSERT_EQ(tarvex({"fleet", "run", "--once"}, &said), 0) << said;
    EXPECT_EQ(delivered(0), 3u);
    EXPECT_EQ(delivered(1), 0u) << "a paused line is not polled";
    ASSERT_EQ(tarvex({"fleet", "status", "--json"}, &said), 0);
    EXPECT_NE(said.find("\"records\":3"), std::string::npos) << said;
    EXPECT_NE(said.find("\"result\":\"done\""), std::string::npos) << said;

    ASSERT_EQ(tarvex({"fleet", "resume", "South"}), 0);
    ASSERT_EQ(tarvex({"fleet", "remove", "North"}), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"South daily 02:30"}));
    EXPECT_EQ(tarvex({"fleet", "remove", "North"}, &said), 2) << said;

    struct Bad {
        std::vector<std::string> args;
    } bad[] = {
        {{"fleet", "import", cfg.string(), "--every", "0m"}},
        {{"fleet", "import", cfg.string(), "--daily", "25:00"}},
        {{"fleet", "import", cfg.string(), "--every", "5m", "--daily", "02:00"}},
        {{"records", "--since", "yesterday"}},
        {{"records", "--format", "xml"}},
        {{"fleet", "run", "--lease", "soon"}},
    };
    for (const Bad& b : bad) EXPECT_EQ(tarvex(b.args, &said), 2) << b.args.back() << ": " << said;
    EXPECT_EQ(tarvex({"fleet", "import", (dir / "none.cfg").string()}, &said), 4) << said;
}

TEST_F(FleetCli, RecordsComeOutInArrivalOrderAndPolldatIsWhatThePollFileHolds) {
    // Two lines with the same records: one polled into the store, one by tarvex poll into its file.
    ASSERT_NO_FATAL_FAILURE(makeLines(2, 40));
    for (auto& l : lines)
        l.edit('A', [](tarvex::sim::Terminal& t) {
            t.records.clear();
            // Some records end in a line feed alone with a zero byte after it: bytes as they come.
            for (int n = 0; n < 40; ++n)
                t.queueRecord("rec " + std::to_string(n) + (n % 7 ? std::string(",\"IN\"\r\n") : std::string("\n\0x", 3)));
        });
    const fs::path cfg = dir / "two.cfg";
    ASSERT_TRUE(testsupport::WriteTcpLinesConfig(cfg.string(), {{"Store", ports[0]}, {"File", ports[1]}},
                                                 (dir / "local").string()));
    ASSERT_EQ(tarvex({"store", "init"}), 0);
    ASSERT_EQ(run({"--config", cfg.string(), "fleet", "add", "Store", "--store", url}), 0);
    ASSERT_EQ(tarvex({"fleet", "run", "--once"}), 0);
    ASSERT_EQ(run({"--config", cfg.string(), "--quiet", "poll", "File"}), 0);

    std::string polldat;
    ASSERT_EQ(tarvex({"--quiet", "records"}, &polldat), 0);
    EXPECT_TRUE(polldat.empty()) << "--quiet writes nothing";
    ASSERT_EQ(tarvex({"records", "--format", "polldat", "--location", "Store"}, &polldat), 0);
    EXPECT_EQ(polldat, ReadText(dir / "local" / "1" / "Poll.Dat"));
    EXPECT_EQ(polldat.size(), ReadText(dir / "local" / "1" / "Poll.Dat").size());

    std::string json;
    ASSERT_EQ(tarvex({"records", "--format", "json", "--after", "30"}, &json), 0);
    std::istringstream in(json);
    long long last = 30;
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        const auto o = nlohmann::json::parse(line);
        EXPECT_GT(o["seq"].get<long long>(), last);
        last = o["seq"].get<long long>();
        EXPECT_EQ(o["location"], "Store");
        EXPECT_EQ(o["address"], "A");
    }
    EXPECT_EQ(count, 10);
    std::string csv;
    ASSERT_EQ(tarvex({"records", "--since", "2099-01-01"}, &csv), 0);
    EXPECT_EQ(csv, "seq,location,address,epoch,id,time,record\n") << "nothing that late";
    ASSERT_EQ(tarvex({"records", "--location", "Store"}, &csv), 0);
    EXPECT_NE(csv.find("1,\"Store\",A,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"rec 1,\"\"IN\"\"\r\n\"\n"), std::string::npos) << "quotes doubled, the record's own line end kept";
}

TEST_F(FleetCli, TheStoreIsTheOneGivenElseTarvexStoreElseAFileInTheStateFolder) {
    const fs::path fromEnv = dir / "env.sqlite";
    const auto stateFile = [&](const std::string& name) { return dir / (name + "-state") / "TarvexApp" / "fleet.sqlite"; };
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string env;
        fs::path made;
    } cases[] = {
        {"plain", {"store", "init"}, "TARVEX_STORE=", stateFile("plain")},
        {"env", {"store", "init"}, "TARVEX_STORE=sqlite:" + fromEnv.string(), fromEnv},
        {"flag", {"store", "init", "--store", url}, "TARVEX_STORE=sqlite:" + (dir / "no" / "such.sqlite").string(),
         dir / "fleet.sqlite"},
    };
    for (const Case& c : cases) {
        Process& p = start(c.name, c.args, {c.env});
        EXPECT_EQ(wait(p, 60s), 0) << c.name << ": " << p.errors();
        EXPECT_TRUE(fs::exists(c.made)) << c.name << ": " << c.made;
    }
    EXPECT_FALSE(fs::exists(stateFile("env"))) << "TARVEX_STORE comes before the state folder";
    EXPECT_FALSE(fs::exists(stateFile("flag")));
}

TEST_F(FleetCli, AnExportOfMoreLocationsThanAConfigurationHoldsBecomesAsManyLines) {
    ASSERT_NO_FATAL_FAILURE(makeLines(1, 1));
    const fs::path cfg = dir / "one.cfg";
    ASSERT_TRUE(testsupport::WriteTcpLinesConfig(cfg.string(), {{"Site", ports[0]}}, (dir / "local").string()));
    std::string exported;
    ASSERT_EQ(run({"--config", cfg.string(), "location", "export"}, &exported), 0) << exported;
    nlohmann::json doc = nlohmann::json::parse(exported);
    const nlohmann::json one = doc["locations"].at(0);
    doc.erase("current");
    doc["locations"] = nlohmann::json::array();
    std::vector<std::string> expected;
    for (int i = 0; i < 3 * core::kLocationCount; ++i) {
        nlohmann::json l = one;
        l["name"] = "Site " + std::to_string(100 + i);
        doc["locations"].push_back(l);
        expected.push_back(l["name"].get<std::string>() + " every 15m");
    }
    const fs::path json = dir / "many.json";
    std::ofstream(json) << doc.dump();
    ASSERT_EQ(tarvex({"store", "init"}), 0);
    std::string said;
    ASSERT_EQ(tarvex({"fleet", "import", json.string(), "--every", "15m"}, &said), 0) << said;
    EXPECT_EQ(listed(), expected);
}

TEST_F(FleetCli, APasswordInTheStoreUrlIsNeverShownNorJournalled) {
    url = "postgresql://ops:s3cret-word@127.0.0.1:1/fleet?connect_timeout=2";
    std::string said;
    EXPECT_EQ(tarvex({"store", "init"}, &said), 7);
    EXPECT_NE(said.find("ops:***@127.0.0.1"), std::string::npos) << said;
    EXPECT_EQ(tarvex({"fleet", "run", "--once"}, &said), 7);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) {
            EXPECT_EQ(ReadText(e.path()).find("s3cret"), std::string::npos) << e.path();
        }
}

}  // namespace
}  // namespace fleettest
