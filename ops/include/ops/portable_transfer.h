// The portable terminal's rules for copying files: it runs one application kept as MAIN.EXE
// beside its information file MAIN.___, and its forms application keeps its data in VORNA.TAB.
// These are the line steps of its transfers; the window around them asks the questions.
#pragma once

#include "ops/acknowledge.h"
#include "ops/application_image.h"
#include "ops/terminal_files.h"

#include "tarvex.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ops {

inline constexpr std::string_view kMainExe = "MAIN.EXE";
inline constexpr std::string_view kMainInfo = "MAIN.___";
inline constexpr std::string_view kVornaFile = "VORNA.TAB";

// The portable terminal never waits after an acknowledgement.
inline constexpr Pause kPortablePause = Pause::Never;

// What a transfer moves: bits 0..3 of the target state.
enum class PortableKind : uint8_t { Plain = 0, Vorna = 1, Application = 2 };

// The kind of a terminal file by its name; the name asked for on the terminal is the fixed
// name of its kind, or the name itself for a plain file.
PortableKind KindOfName(std::string_view name);
std::string TerminalNameOf(PortableKind kind, std::string_view name);

// The download's target state: the kind and what the terminal said about the target (and,
// for an application whose MAIN.EXE is absent, about MAIN.___).
struct TargetState {
    static constexpr uint8_t kKindMask = 0x0f;
    static constexpr uint8_t kExists = 128;      // the target is on the terminal
    static constexpr uint8_t kInUse = 64;        // ... and is in use
    static constexpr uint8_t kInfoExists = 32;   // MAIN.___ is there (MAIN.EXE is not)
    static constexpr uint8_t kInfoInUse = 16;    // MAIN.___ is in use
    // MAIN.EXE there and free: its information file goes with it.
    static constexpr uint8_t kInstalledApplication = kExists | uint8_t(PortableKind::Application);

    uint8_t bits = 0;

    PortableKind kind() const { return PortableKind(bits & kKindMask); }
    bool inUse() const { return (bits & (kInUse | kInfoInUse)) != 0; }
    bool present() const { return (bits & (kExists | kInfoExists)) != 0; }
    bool erasesInformationToo() const { return bits == kInstalledApplication; }
};

// The Tarvex_ESC_J questions of the download command, each acknowledged whatever it answered:
// the target by its kind's name, and for an application without MAIN.EXE also MAIN.___.
TargetState QueryDownloadTarget(TarvexContext* ctx, char letter, PortableKind kind, std::string_view name);

// The file an erase before the download removes first: the target, or MAIN.___ when only the
// information file of an application is there.
std::string EraseTargetOf(const TargetState& state, std::string_view name);

// The erase of MAIN.___ that follows the erase of MAIN.EXE. The terminal drops MAIN.___ itself
// once it has installed the program, so an absent one (7) is what an installed terminal
// answers: the erase has nothing left to do. The terminal's answer, for the History.
int EraseApplicationInfo(TarvexContext* ctx, char letter);
// Whether that answer lets the install go on.
bool ApplicationInfoGone(int status);

// Sends MAIN.___ whole in one block: Tarvex_ESC_L (acknowledged), Tarvex_ESC_Y, Tarvex_ESC_Z.
// 4 when all three were taken, else the first answer that was not.
int SendApplicationInfo(TarvexContext* ctx, char letter, const ApplicationImage& image);

// How long the terminal is given to take MAIN.___, and how often it is asked.
struct ApplicationWait {
    int intervalMs = 500;
    int limitMs = 160000;
};

// Asks Tarvex_ESC_J for MAIN.___ (unacknowledged) after each interval until it answers 6 or 7,
// or the limit has passed since the call began; the last answer. The terminal holds the file
// in use while it takes it.
int WaitForApplicationInfo(TarvexContext* ctx, char letter, const ApplicationWait& wait = {});

// The information after a download: Tarvex_ESC_J acknowledged only when it answered 6; the
// text then, else empty.
std::string InformationAfterDownload(TarvexContext* ctx, char letter, std::string_view name);

// The application delete's first erase: Tarvex_ESC_E of MAIN.EXE, a 6 acknowledged and given
// as 4; then the unacknowledged Tarvex_ESC_J of MAIN.___ whose text (when it answered 6) the
// terminal list shows.
struct ProgramErase {
    int status = 0;
    FileInfoAnswer info;  // asked only when MAIN.EXE was erased
};
ProgramErase EraseApplicationProgram(TarvexContext* ctx, char letter);

}  // namespace ops
