/*
 * Maps a file name to a kind, the kind to the name used on the terminal, and asks the terminal
 * what is already there. The TargetState from QueryDownloadTarget carries both the kind and the
 * answer, and EraseTargetOf reads them back to pick the file to delete. For an application the
 * information file has its own steps: erase, send in one block, and poll until the terminal says
 * clearly that it is there or not.
 */
#include "ops/portable_transfer.h"

#include "ops/transfer.h"

#include "core/text_case.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ops {

namespace {

int Info(TarvexContext* ctx, char letter, std::string_view name) {
    return QueryFileInfo(ctx, letter, name, AcknowledgeInfo::Always, kPortablePause).status;
}

// Packs the answer on top of the kind, so the kind values must leave the exists and in-use bits
// free. Any other answer, a failed query included, gives the bare kind and so looks the same as an
// absent file.
uint8_t Found(int answer, uint8_t kind, uint8_t exists, uint8_t inUse) {
    if (answer == TARVEX_YES) return exists | kind;
    if (answer == TARVEX_USE) return inUse | kind;
    return kind;
}

}  // namespace

PortableKind KindOfName(std::string_view name) {
    if (core::SameNoCase(name, kVornaFile)) return PortableKind::Vorna;
    if (core::SameNoCase(name, kMainExe)) return PortableKind::Application;
    return PortableKind::Plain;
}

std::string TerminalNameOf(PortableKind kind, std::string_view name) {
    switch (kind) {
        case PortableKind::Vorna: return std::string(kVornaFile);
        case PortableKind::Application: return std::string(kMainExe);
        case PortableKind::Plain: break;
    }
    return std::string(name);
}

TargetState QueryDownloadTarget(TarvexContext* ctx, char letter, PortableKind kind, std::string_view name) {
    using S = TargetState;
    const uint8_t k = static_cast<uint8_t>(kind);
    const int target = Info(ctx, letter, TerminalNameOf(kind, name));
    // One answer settles plain and Vorna files, and also an application whose program is there or
    // in use. Only an application without its program costs a second query.
    if (kind != PortableKind::Application || target == TARVEX_YES || target == TARVEX_USE)
        return {Found(target, k, S::kExists, S::kInUse)};
    // MAIN.EXE is not there: an information file left behind decides.
    const int info = Info(ctx, letter, kMainInfo);
    return {Found(info, k, S::kInfoExists, S::kInfoInUse)};
}

// For an application, kExists alone selects the program; every other state selects the information
// file.
std::string EraseTargetOf(const TargetState& state, std::string_view name) {
    if (state.kind() == PortableKind::Application)
        return std::string((state.bits & TargetState::kExists) ? kMainExe : kMainInfo);
    return TerminalNameOf(state.kind(), name);
}

int EraseApplicationInfo(TarvexContext* ctx, char letter) {
    return DeleteTerminalFile(ctx, letter, kMainInfo, kPortablePause);
}

// DeleteTerminalFile turns a successful YES into ACK, and NO means there was nothing to delete, so
// both leave the file gone.
bool ApplicationInfoGone(int status) { return status == TARVEX_ACK || status == TARVEX_NO; }

int SendApplicationInfo(TarvexContext* ctx, char letter, const ApplicationImage& image) {
    const int opened = Tarvex_ESC_L(ctx, letter, kMainInfo.data(), static_cast<uint8_t>(kMainInfo.size()));
    if (opened != TARVEX_ACK) return opened;
    AcknowledgeAnswer(ctx, letter, kPortablePause);
    const std::string text = ApplicationInfoText(image);
    uint8_t block[kDownloadBlock];
    // Only one block is sent, so text beyond kDownloadBlock bytes is cut off here.
    const size_t n = std::min(text.size(), sizeof block);
    std::copy_n(text.begin(), n, block);
    uint8_t length = static_cast<uint8_t>(n);
    const int sent = Tarvex_ESC_Y(ctx, letter, block, &length);
    if (sent != TARVEX_ACK) return sent;
    return Tarvex_ESC_Z(ctx, letter);
}

// Sleeps before each query and checks the limit only after it, so even a zero limit gives one
// query. With an interval of 500 ms and a limit of 1200 ms, and quick answers, it asks at about
// 500, 1000 and 1500 ms and returns the third answer whatever it is.
int WaitForApplicationInfo(TarvexContext* ctx, char letter, const ApplicationWait& wait) {
    using Clock = std::chrono::steady_clock;
    const auto since = Clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait.intervalMs));
        const int answer = QueryFileInfo(ctx, letter, kMainInfo, AcknowledgeInfo::Never).status;
        if (answer == TARVEX_YES || answer == TARVEX_NO) return answer;
        if (Clock::now() - since >= std::chrono::milliseconds(wait.limitMs)) return answer;
    }
}

// An empty result covers every status but YES, a file in use included.
std::string InformationAfterDownload(TarvexContext* ctx, char letter, std::string_view name) {
    const FileInfoAnswer answer = QueryFileInfo(ctx, letter, name, AcknowledgeInfo::WhenYes, kPortablePause);
    return answer.status == TARVEX_YES ? answer.info : std::string();
}

ProgramErase EraseApplicationProgram(TarvexContext* ctx, char letter) {
    ProgramErase erase;
    erase.status = DeleteTerminalFile(ctx, letter, kMainExe, kPortablePause);
    // Asked only after a confirmed deletion; otherwise info keeps its default value and status
    // tells why.
    if (erase.status == TARVEX_ACK) erase.info = QueryFileInfo(ctx, letter, kMainInfo, AcknowledgeInfo::Never);
    return erase;
}

}  // namespace ops
