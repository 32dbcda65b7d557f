/*
 * Decides whether a keep-alive round may probe the line and what the answers mean. KeepAliveEnter
 * opens the round by shifting the shared mark, and when it returns true KeepAliveProbe asks the
 * flagged addresses. Bit 0 of the mark stands for this round and bit 1 for the one before.
 */
#include "ops/keep_alive.h"

#include "core/text_case.h"

namespace ops {

namespace {
// The position matches the index in addressFlags: 0 is 'A', 24 is 'Y', 25 is '0' and 31 is '6'.
// There is no 'Z'.
constexpr char kAddressLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXY0123456";
}  // namespace

bool KeepAliveEnter(uint32_t& mark, const KeepAliveGuards& guards) {
    mark <<= 1;
    if (guards.busy || !guards.hasLocation || guards.connectEnabled) {
        // A skipped round counts as answered, so it cannot add to the silence that leads to
        // Disconnect.
        mark |= 1u;
        return false;
    }
    return true;
}

KeepAliveOutcome KeepAliveProbe(uint32_t& mark, const KeepAliveLine& line) {
    bool differed = false;
    for (int i = 0; i < 32 && line.addressFlags; ++i) {
        if (line.addressFlags[i] == 0) continue;
        const char letter = kAddressLetters[i];
        const std::string listed = line.listedVersion ? line.listedVersion(letter) : std::string();
        std::string reply;
        const int status = line.askVersion ? line.askVersion(letter, reply) : 0;
        if (status == 1)
            mark |= 1u;
        else
            reply.clear();
        // An unanswered address compares as empty, so it differs if a version was listed for it.
        // The first difference ends the asking.
        if (!core::SameNoCase(listed, reply)) {
            differed = true;
            break;
        }
    }
    // Disconnect takes two rounds in a row without an answer: a mark of 1 shifts to 2, which still
    // passes, then to 4, whose low two bits are 0. It takes precedence over a refresh.
    if ((mark & 3u) == 0) return KeepAliveOutcome::Disconnect;
    return differed ? KeepAliveOutcome::RefreshTerminals : KeepAliveOutcome::Quiet;
}

// A line holds the letter, ":\", a carriage return and then the version, which is what is
// returned; an address with no such line gives an empty text.
std::string ListedVersion(const std::vector<std::string>& terminalLines, char letter) {
    const char prefix[4] = {letter, ':', '\\', '\r'};
    const std::string_view want(prefix, 4);
    for (const std::string& line : terminalLines)
        if (line.size() >= 4 && core::SameNoCase(std::string_view(line).substr(0, 4), want))
            return line.substr(4);
    return {};
}

}  // namespace ops
