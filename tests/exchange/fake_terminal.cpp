/*
 * Plays the link library's C interface against one global line held in memory, with no port or
 * socket. A test fills that line through TheLine(), runs an operation and then reads the log, the
 * drives and the written data. An accepted ESC_L or ESC_U stores a session for the letter, ESC_Y
 * moves blocks through it, and ESC_Z closes it. Sessions and pending name searches live beside the
 * line, so Reset() clears them together with it between tests. The last group of functions gives
 * fixed answers.
 */
#include "fake_terminal.h"

#include <cstring>

namespace fake {

namespace {

Line line;

// One transfer per letter. An accepted open replaces the whole record, so its counters start again
// from zero; a refused open leaves the earlier record as it was.
struct Session {
    std::string name;
    bool writing = false;
    size_t offset = 0;   // read position of an upload
    int blocks = 0;      // ESC_Y calls so far
    int closes = 0;
    // For an upload, a copy of the file taken at the open; for a download, the bytes accepted so
    // far.
    std::string data;
};
std::map<char, Session> sessions;
std::map<char, std::vector<std::string>> searches;

void Log(const std::string& text) { line.log.push_back(text); }
std::string L(char letter) { return std::string(1, letter); }

}  // namespace

Line& TheLine() { return line; }

void Reset() {
    // Assigning in place keeps a reference from TheLine() valid, but references to single
    // terminals or files die here.
    line = Line{};
    sessions.clear();
    searches.clear();
}

// The log texts run from general to special, so the prefix sets the scope: "Z:" counts closes at
// any letter, "Z:A" those at A.
int Count(const std::string& prefix) {
    int n = 0;
    for (const auto& s : line.log)
        if (s.rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace fake

using fake::line;

extern "C" {

int Tarvex_ACK(TarvexContext*, char letter) { fake::Log("ACK:" + fake::L(letter)); return 1; }
int Tarvex_NAK(TarvexContext*, char letter) { fake::Log("NAK:" + fake::L(letter)); return 1; }

int Tarvex_GetVersion(TarvexContext*, char letter, char* buffer, uint8_t* length) {
    fake::Log("V:" + fake::L(letter));
    auto it = line.terminals.find(letter);
    // An unknown letter is looked up without being added, and stays silent.
    if (it == line.terminals.end()) return TARVEX_TIMEOUT;
    if (it->second.versionStatus != TARVEX_OK) return it->second.versionStatus;
    const std::string& v = it->second.version;
    // On entry the length counts characters without the terminator, so the buffer needs one byte
    // more. "KV450 V2.10" has 11 characters: a length of 11 passes, 10 gives TARVEX_LENGTH.
    if (v.size() + 1 > *length + 1u) return TARVEX_LENGTH;
    std::memcpy(buffer, v.c_str(), v.size() + 1);
    *length = static_cast<uint8_t>(v.size());
    return TARVEX_OK;
}

static int NextName(char letter, char* name, uint8_t* length) {
    auto& names = fake::searches[letter];
    // The end of the listing is a length of 0 with TARVEX_OK, not an error status.
    if (names.empty()) { *length = 0; return TARVEX_OK; }
    const std::string n = names.front();
    names.erase(names.begin());
    std::memcpy(name, n.data(), n.size());
    *length = static_cast<uint8_t>(n.size());
    return TARVEX_OK;
}

int Tarvex_FindFirst(TarvexContext*, char letter, TarvexSearch*, char* name, uint8_t* length) {
    fake::Log("F1:" + fake::L(letter));
    auto it = line.terminals.find(letter);
    if (it == line.terminals.end()) return TARVEX_TIMEOUT;
    auto& names = fake::searches[letter];
    names.clear();
    // The names are copied now, so a file erased during the search is still returned. A new search
    // discards what was left of the last one.
    for (const auto& [n, f] : it->second.files) names.push_back(n);
    return NextName(letter, name, length);
}

int Tarvex_FindNext(TarvexContext*, char letter, TarvexSearch*, char* name, uint8_t* length) {
    fake::Log("FN:" + fake::L(letter));
    return NextName(letter, name, length);
}

int Tarvex_ESC_J(TarvexContext*, char letter, char* nameThenInfo, uint8_t* length) {
    // The buffer carries the name in and the information out, so the name is copied before it is
    // overwritten.
    const std::string name(nameThenInfo, *length);
    fake::Log("J:" + fake::L(letter) + ":" + name);
    // Unlike the version and search calls, this subscript adds an unknown letter with default
    // settings, so the answer is TARVEX_NO and not a time-out.
    auto& files = line.terminals[letter].files;
    auto it = files.find(name);
    if (it == files.end() || it->second.noInfo) return TARVEX_NO;
    const std::string info =
        it->second.info.empty() ? std::to_string(it->second.data.size()) : it->second.info;
    std::memcpy(nameThenInfo, info.data(), info.size());
    *length = static_cast<uint8_t>(info.size());
    // A file in use still delivers its information; just the status differs.
    return it->second.inUse ? TARVEX_USE : TARVEX_YES;
}

int Tarvex_ESC_E(TarvexContext*, char letter, const char* name, uint8_t length) {
    const std::string n(name, length);
    fake::Log("E:" + fake::L(letter) + ":" + n);
    return line.terminals[letter].files.erase(n) ? TARVEX_YES : TARVEX_NO;
}

int Tarvex_ESC_G(TarvexContext*, char letter, char* buffer, uint8_t* length) {
    fake::Log("G:" + fake::L(letter));
    const auto& t = line.terminals[letter];
    if (t.spaceStatus != TARVEX_OK) return t.spaceStatus;
    std::memcpy(buffer, t.space.data(), t.space.size());
    *length = static_cast<uint8_t>(t.space.size());
    return TARVEX_OK;
}

int Tarvex_ESC_L(TarvexContext*, char letter, const char* name, uint8_t length) {
    const std::string n(name, length);
    fake::Log("L:" + fake::L(letter) + ":" + n);
    const int answer = line.terminals[letter].openWriteAnswer;
    // Nothing reaches the drive yet: a file of the same name keeps its old data until ESC_Z is
    // accepted.
    if (answer == TARVEX_ACK) fake::sessions[letter] = fake::Session{n, true, 0, 0, 0, {}};
    return answer;
}

int Tarvex_ESC_U(TarvexContext*, char letter, const char* name, uint8_t length) {
    const std::string n(name, length);
    fake::Log("U:" + fake::L(letter) + ":" + n);
    auto& t = line.terminals[letter];
    const int answer = t.openReadAnswer;
    // Either answer opens a read session, so blocks can be fetched after TARVEX_EOT as well.
    if (answer == TARVEX_ACK || answer == TARVEX_EOT)
        fake::sessions[letter] = fake::Session{n, false, 0, 0, 0, t.files[n].data};
    return answer;
}

int Tarvex_ESC_Y(TarvexContext*, char letter, uint8_t* block, uint8_t* length) {
    auto& s = fake::sessions[letter];
    auto& t = line.terminals[letter];
    // Counted before any refusal, so a repeat has a new number: with refuseBlocks {2} the second
    // call is refused and its repeat, the third, is accepted.
    ++s.blocks;
    if (s.writing) {
        // The entry ends with up to four of the block's first bytes, as in "Y:A:120@0:abcd". A
        // refused block is not appended, so its repeat logs the same offset.
        fake::Log("Y:" + fake::L(letter) + ":" + std::to_string(*length) + "@" +
                  std::to_string(s.data.size()) + ":" + std::string(block, block + std::min<int>(*length, 4)));
        if (t.refuseBlocks.count(s.blocks)) return TARVEX_NAK;
        s.data.append(reinterpret_cast<const char*>(block), *length);
        return TARVEX_ACK;
    }
    fake::Log("Y:" + fake::L(letter));
    // The offset does not move, so the next call returns the bytes this one withheld.
    if (t.silentBlocks.count(s.blocks)) return TARVEX_TIMEOUT;
    // The end takes a call of its own: 250 bytes at 100 per block come as 100, 100 and 50, then
    // TARVEX_EOF.
    if (s.offset >= s.data.size()) { *length = 0; return TARVEX_EOF; }
    const size_t n = std::min<size_t>(static_cast<size_t>(t.uploadBlock), s.data.size() - s.offset);
    std::memcpy(block, s.data.data() + s.offset, n);
    s.offset += n;
    *length = static_cast<uint8_t>(n);
    return TARVEX_OK;
}

int Tarvex_ESC_Z(TarvexContext*, char letter) {
    fake::Log("Z:" + fake::L(letter));
    auto& s = fake::sessions[letter];
    // With closeRefusals at 2, the first two calls see 0 and 1 and are refused; the third sees 2
    // and passes.
    if (s.closes++ < line.terminals[letter].closeRefusals) return TARVEX_NAK;
    if (s.writing) {
        // Kept apart from the drive, so a test can still read it after ESC_E has erased the file.
        line.written[letter][s.name] = s.data;
        line.terminals[letter].files[s.name] = fake::File{s.data, false, false, {}};
    }
    return TARVEX_ACK;
}

}  // extern "C"

// The rest of the interface: a line that never answers.
extern "C" {
int Tarvex_Init(TarvexContext*) { return 1; }
int Tarvex_Done(TarvexContext*) { return 1; }
int Tarvex_SetupEx(TarvexContext*, int, char, char, char) { return 1; }
int Tarvex_TcpIp(TarvexContext*, const char*, const char*, const char*) { return 1; }
int Tarvex_Connect(TarvexContext*) { return 1; }
int Tarvex_Disconnect(TarvexContext*) { return 1; }
int Tarvex_ModemInitDisplay(TarvexContext*, int, TarvexDisplay*, char*, int, const char*) { return 0; }
int Tarvex_ModemDialDisplay(TarvexContext*, int, TarvexDisplay*, char*, int, const char*, const char*) { return 0; }
int Tarvex_ModemHangUpDisplay(TarvexContext*, int, TarvexDisplay*, char*, int, const char*) { return 0; }
int Tarvex_ModemATCmd(TarvexContext*, const char*) { return 0; }
int Tarvex_ModemEcho(TarvexContext*, char*, int) { return 0; }
int Tarvex_LastError(TarvexContext*, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return TARVEX_REASON_NONE;
}
int Tarvex_PortDevice(TarvexContext*, int, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return TARVEX_PORT_UNUSABLE;
}
int Tarvex_ESC_A(TarvexContext*, char) { return TARVEX_TIMEOUT; }
int Tarvex_BELL(TarvexContext*, char) { return TARVEX_TIMEOUT; }
int Tarvex_ESC_9(TarvexContext*, char, char*, uint8_t*) { return TARVEX_TIMEOUT; }
int Tarvex_ESC_X(TarvexContext*, char, const char*, uint8_t) { return TARVEX_TIMEOUT; }
int Tarvex_ESC_M(TarvexContext*, char, const char*) { return TARVEX_TIMEOUT; }
int Tarvex_ESC_C(TarvexContext*, char, const uint8_t*, uint8_t) { return TARVEX_TIMEOUT; }
int Tarvex_ESC_V(TarvexContext*, char, const uint8_t*, uint8_t) { return TARVEX_TIMEOUT; }
int Tarvex_POLL(TarvexContext*, char, uint8_t*, uint8_t*) { return TARVEX_TIMEOUT; }
int Tarvex_RecordId(TarvexContext*, char, uint16_t*, uint32_t*) { return TARVEX_NONE; }
int Tarvex_RecordsLeft(TarvexContext*, char, uint16_t*) { return TARVEX_NONE; }
// Logged, unlike its neighbours, so a test can check when it was called relative to the blocks.
int Tarvex_ForgetAck(TarvexContext*, char letter) { fake::Log("FORGET:" + fake::L(letter)); return 1; }
int Tarvex_DBG(TarvexContext*, char, uint8_t*, uint8_t*) { return TARVEX_TIMEOUT; }
int Tarvex_UpLoadEx(TarvexContext*, char, int, int, const char*, int, TarvexBulk*) { return 0; }
int Tarvex_DnLoadEx(TarvexContext*, char, int, int, const char*, int, TarvexBulk*) { return 0; }
int Tarvex_StLoad(TarvexContext*, int, int32_t*, int32_t*) { return 0; }
// Both delays return at once, so waits in the code under test cost no time.
int Tarvex_Delay(TarvexContext*, int) { return 1; }
int Tarvex_DelayEx(TarvexContext*, int32_t*) { return 1; }
}
