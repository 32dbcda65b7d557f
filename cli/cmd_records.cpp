// tarvex records: the records of the store in the order they arrived, each with its sequence
// number, so that a consumer keeps its place with --after.
#include "commands.h"
#include "core/hex_text.h"
#include "fleet_store.h"
#include "store/schedule.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

namespace cli {

namespace {

struct RecordsChoice {
    std::string store;
    std::string location;
    long long after = 0;
    std::string since;
    std::string format;
};

// Quotes the whole field and doubles the quotes inside it, so a"b becomes "a""b". Commas and line
// breaks in a record then stay within one field.
std::string CsvField(const std::string& text) {
    std::string s = "\"";
    for (char c : text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

int Records(Report& report, const RecordsChoice& c) {
    // An explicit --format wins over the general JSON option; csv is what remains when neither is
    // given.
    const std::string format = !c.format.empty() ? c.format : report.options().json ? "json" : "csv";
    store::RecordQuery q;
    q.after = c.after;
    if (!c.location.empty()) q.location = c.location;
    if (!c.since.empty()) {
        // A bad time ends the command before the store is opened.
        const auto t = store::ParseTime(c.since);
        if (!t) return report.fail(kExitUsage, "", '\0', "bad --since '" + c.since + "' (2026-12-20, 2026-12-20T02:30:00Z)");
        q.since = *t;
    }
    auto db = OpenStore(report, c.store);
    if (!db) return kExitStore;
    // Written before the first page is read, so a query that matches nothing still gives a valid
    // table with its header.
    if (format == "csv" && !report.options().quiet) std::cout << "seq,location,address,epoch,id,time,record\n";
    // Reads page by page until one comes back empty. With --after 10 and a first page ending at
    // 14, the next query asks for what follows 14. Pages must therefore come in ascending sequence
    // order, or records would be skipped or repeated.
    for (;;) {
        const auto page = db->records(q);
        if (!page) return StoreFailed(report, *db, "records");
        if (page->empty()) break;
        if (!report.options().quiet) {
            for (const store::Stored& r : *page) {
                const std::string bytes(r.bytes.begin(), r.bytes.end());
                if (format == "polldat") {
                    // The bytes go out unchanged, with no separator or line end added between
                    // records.
                    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                } else if (format == "json") {
                    // Record bytes need not be valid UTF-8, on which a plain dump() would throw.
                    // The replace handler substitutes such bytes in "record", so "hex" is the
                    // field that keeps them exactly.
                    std::cout << nlohmann::json{{"seq", r.seq}, {"location", r.location},
                                                {"address", std::string(1, r.address)}, {"epoch", r.epoch},
                                                {"id", r.id}, {"time", store::TimeText(r.at)},
                                                {"record", bytes}, {"hex", core::HexText(r.bytes)}}
                                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                              << '\n';
                } else {
                    std::cout << r.seq << ',' << CsvField(r.location) << ',' << r.address << ',' << r.epoch << ','
                              << r.id << ',' << store::TimeText(r.at) << ',' << CsvField(bytes) << '\n';
                }
            }
        }
        // Moved on under quiet too, where the pages are still read and a store failure is still
        // reported.
        q.after = page->back().seq;
    }
    // Flushed before the test, because a full disk or closed pipe may show only when the buffered
    // output is really written. Without it the command could return success for lost output.
    std::cout.flush();
    if (!std::cout) return report.fail(kExitLocalFile, "", '\0', "standard output could not be written");
    return kExitOk;
}

}  // namespace

void AddRecordsCommand(CLI::App& app, Commands& commands) {
    auto c = std::make_shared<RecordsChoice>();
    CLI::App* r = app.add_subcommand("records", "The store's records in the order they arrived, with their sequence numbers");
    AddStoreOption(*r, c->store);
    r->add_option("--location", c->location, "Only this line's records");
    r->add_option("--after", c->after, "Only records after this sequence number")->check(CLI::NonNegativeNumber);
    r->add_option("--since", c->since, "Only records received at or after this UTC time (2026-12-20T02:30:00Z)");
    r->add_option("--format", c->format, "polldat (the bytes a poll data file holds), csv (default) or json")
        ->check(CLI::IsMember({"polldat", "csv", "json"}));
    // The two false values are mayCreateConfiguration and needsConfiguration: the records come
    // from the store alone.
    commands.push_back({r, [c](Report& rep, Configuration&) { return Records(rep, *c); }, false, false});
}

}  // namespace cli
