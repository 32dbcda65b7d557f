// Where a drain puts the records it takes from a terminal. The drain owns the order of things on
// the line (a record is kept, then made durable, and only then does the request that
// acknowledges it go out); a sink owns how a record is kept: the poll data file with its ledger,
// or a record store that stands in for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ops {

// What the link library tells of a record: its id (1..65535, 0 when the line tells none) and the
// terminal's queue epoch (0 when the terminal tells none, or when the answer had no room for it).
struct RecordKey {
    char letter = '\0';
    std::uint16_t id = 0;
    std::uint32_t epoch = 0;
};

class RecordSink {
public:
    virtual ~RecordSink() = default;

    // A drain of the terminal at letter starts. false when the sink cannot take records now (its
    // file is held by another program past the wait, or cannot be locked): see error(). The
    // drain then asks the terminal nothing.
    virtual bool begin(char letter) = 0;
    // Whether this record is one the sink kept already: a record of the last answer before the
    // line went, whose acknowledgement the terminal may not have heard, sent again. It is
    // acknowledged and not kept a second time.
    virtual bool holds(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) = 0;
    // Keeps the record whole or not at all (a record cut short is taken back). false: it was not
    // kept (see error()); the drain refuses it and it stays on the terminal.
    virtual bool keep(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) = 0;
    // Every record kept so far is on disk. Called before each request that acknowledges records
    // (one per answer of the terminal, not one per record) and at the end of a drain. false: not
    // on disk; the drain stops before acknowledging anything more.
    virtual bool sync() = 0;
    // The terminal took every record kept before its latest answer (it answered the request that
    // named them): none of them can come again.
    virtual void heard(char letter) = 0;
    // The drain of the terminal at letter is over (after the last sync).
    virtual void end(char letter) = 0;

    // Why the last call failed, for the History and the summary.
    virtual std::string error() const = 0;
    // A fault that does not cost records but should be told once (the ledger cannot be written:
    // the protection against a record written twice after a line drop is off). Empty: none.
    // Taking it clears it.
    virtual std::string takeWarning() { return {}; }
};

}  // namespace ops
