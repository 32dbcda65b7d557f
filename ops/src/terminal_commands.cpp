/*
 * Sends run, reset and clock commands to a terminal and holds the name, date and address rules
 * that go with them. Run and clock check their input before sending anything and end the same way:
 * a YES is acknowledged and returned as ACK, while another answer comes back unchanged with no
 * acknowledgement.
 */
#include "ops/terminal_commands.h"

#include "core/address.h"
#include "core/terminal_params.h"
#include "core/text_case.h"

#include <algorithm>
#include <cctype>

namespace ops {

namespace {

// A terminal answers a command with 6 when it takes it; the host acknowledges that answer
// and records it as 4.
int AcknowledgedYes(TarvexContext* ctx, char letter, int answer, Pause pause) {
    if (answer != TARVEX_YES) return answer;
    AcknowledgeAnswer(ctx, letter, pause);
    return TARVEX_ACK;
}

}  // namespace

// Cuts at the first dot, so "MAIN.EXE" gives "MAIN". Without a dot, find returns npos and the
// whole name is kept.
std::string RunNameOf(std::string_view program) {
    return std::string(program.substr(0, program.find('.')));
}

int RunProgram(TarvexContext* ctx, char letter, std::string_view program, Pause pause) {
    const std::string name = RunNameOf(program);
    // The length is sent as one byte, and a longer name would wrap in the cast below.
    if (name.size() > 255) return TARVEX_LENGTH;
    const int answer = Tarvex_ESC_X(ctx, letter, name.c_str(), static_cast<uint8_t>(name.size()));
    return AcknowledgedYes(ctx, letter, answer, pause);
}

// For "A:\MAIN.EXE" followed by a vertical tab, the tab is at 11, the four characters from 7 are
// ".EXE", and the eight from 3 are the name. The name is written only on success, and may be null
// when just the test is wanted.
bool ProgramNameOfLine(std::string_view line, char letter, std::string* name) {
    constexpr std::size_t kPrefix = 3;  // "X:\"
    if (line.size() <= kPrefix || line[0] != letter || line[kPrefix] == '\r') return false;
    const std::size_t vt = line.find('\v');
    if (vt == std::string_view::npos || vt < kPrefix + 4) return false;
    if (!core::SameNoCase(line.substr(vt - 4, 4), ".exe")) return false;
    if (name) *name = std::string(line.substr(kPrefix, vt - kPrefix));
    return true;
}

int ResetTerminal(TarvexContext* ctx, char letter) {
    return Tarvex_ESC_A(ctx, letter);
}

// An invalid month gives 0 days. The three leap rules add up: February 1900 is 28+1-1 = 28 days,
// and February 2000 is 28+1-1+1 = 29.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    int days = kDays[month - 1];
    if (month == 2) {
        if (year % 4 == 0) ++days;
        if (year % 100 == 0) --days;
        if (year % 400 == 0) ++days;
    }
    return days;
}

std::string ClockTextOf(const ClockSetting& s) {
    return core::ClockText(s.year, s.month, s.day, s.hour, s.minute, s.second);
}

int SetTerminalClock(TarvexContext* ctx, char letter, const std::string& clockText, Pause pause) {
    // Tests the form only, 14 characters from 0 to 9; a month of 13 would pass.
    const bool digits = clockText.size() == 14 &&
                        std::all_of(clockText.begin(), clockText.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return TARVEX_ERROR;
    return AcknowledgedYes(ctx, letter, Tarvex_ESC_M(ctx, letter, clockText.c_str()), pause);
}

// currentOnly narrows the choice but does not replace the flag: a current address whose flag is
// zero gives an empty list.
std::vector<char> ChosenAddresses(const core::Int32LE* addressFlags, char current, bool currentOnly) {
    std::vector<char> letters;
    if (addressFlags == nullptr) return letters;
    for (int i = 0; i < core::kAddressCount; ++i) {
        const char letter = core::AddressLetter(i);
        if (currentOnly && letter != current) continue;
        if (static_cast<std::int32_t>(addressFlags[i]) != 0) letters.push_back(letter);
    }
    return letters;
}

}  // namespace ops
