/*
 * Moves files between host and terminal block by block, and works out beforehand how much room
 * there is and how much may arrive. After the file is opened, the caller repeats step, which
 * handles one block or the end of the file and reports the outcome, leaving retries and giving up
 * to the caller. In both directions done_ counts the bytes that got through, and failures_ counts
 * failed exchanges in a row.
 */
#include "ops/transfer.h"

#include "ops/acknowledge.h"
#include "ops/decimal.h"

#include <algorithm>
#include <string>

namespace ops {

namespace {

int OpenTerminalFile(int (TARVEX_CALL* open)(TarvexContext*, char, const char*, uint8_t), TarvexContext* ctx,
                     char letter, std::string_view name, Pause pause) {
    if (name.size() > 255) return TARVEX_LENGTH;
    const int answer = open(ctx, letter, name.data(), static_cast<uint8_t>(name.size()));
    // Sent for refusals too, unlike in DeleteTerminalFile, and the answer is returned unchanged.
    AcknowledgeAnswer(ctx, letter, pause);
    return answer;
}

// Field (0..2) of the three equal fields of the drive space answer, in KB.
int64_t ReadSpaceField(TarvexContext* ctx, char letter, size_t which) {
    char buffer[TARVEX_TEXT_ROOM] = {};
    uint8_t length = TARVEX_TEXT_ROOM - 1;
    const int answer = Tarvex_ESC_G(ctx, letter, buffer, &length);
    AcknowledgeAnswer(ctx, letter);
    if (answer != TARVEX_OK) return 0;
    // An answer of 24 bytes splits into fields of 8, and field 2, the free space, starts at 16.
    const size_t field = length / 3;
    const auto kb = ReadDecimal(std::string_view(buffer + which * field, field));
    // Unreadable or negative text becomes 0, so callers cannot tell a failed query from a full
    // drive.
    return kb && *kb > 0 ? *kb : 0;
}

}  // namespace

int64_t ReadFreeSpaceKb(TarvexContext* ctx, char letter) { return ReadSpaceField(ctx, letter, 2); }

int64_t ReadDriveSizeKb(TarvexContext* ctx, char letter) { return ReadSpaceField(ctx, letter, 0); }

int64_t UploadBound(TarvexContext* ctx, char letter, int32_t total) {
    if (total >= 0) return total;
    // A size of 0 means the query gave nothing usable, and then the fixed bound applies alone. A
    // known drive size can only lower that bound.
    const int64_t kb = ReadDriveSizeKb(ctx, letter);
    return kb > 0 ? std::min<int64_t>(kb * 1024, UploadTransfer::kUnknownSizeBound) : UploadTransfer::kUnknownSizeBound;
}

int64_t OldCopyKb(const FileInfoAnswer& oldCopy) {
    if (!oldCopy.exists()) return 0;
    const auto bytes = ReadDecimal(oldCopy.info);
    if (!bytes || *bytes <= 0) return 0;
    // Rounds up to whole KB: 1024 bytes count as 1, 1025 as 2.
    return (*bytes + 1023) / 1024;
}

DownloadSpace CheckDownloadSpace(TarvexContext* ctx, char letter, std::string_view name) {
    DownloadSpace space;
    space.freeKb = ReadFreeSpaceKb(ctx, letter);
    space.oldCopy = QueryFileInfo(ctx, letter, name, AcknowledgeInfo::Always);
    // The old copy counts as available room. With 100 KB free and an old copy of 1500 bytes, which
    // is 2 KB, the result is 102 * 1024 = 104448 bytes.
    space.availableBytes = (space.freeKb + OldCopyKb(space.oldCopy)) * 1024;
    return space;
}

int OpenTerminalFileForWriting(TarvexContext* ctx, char letter, std::string_view name, Pause pause) {
    return OpenTerminalFile(&Tarvex_ESC_L, ctx, letter, name, pause);
}

int OpenTerminalFileForReading(TarvexContext* ctx, char letter, std::string_view name, Pause pause) {
    const int answer = OpenTerminalFile(&Tarvex_ESC_U, ctx, letter, name, pause);
    // An open for reading may be answered with EOT; it is turned into ACK so that callers test for
    // one success value in both directions.
    return answer == TARVEX_EOT ? TARVEX_ACK : answer;
}

int32_t UploadTotal(const FileInfoAnswer& info) {
    const auto bytes = ReadDecimal(info.info);
    // -1 stands for an unknown size; UploadTransfer then relies on its bound and cannot report
    // TooShort.
    return bytes ? static_cast<int32_t>(*bytes) : -1;
}

DownloadTransfer::DownloadTransfer(TarvexContext* ctx, char letter, std::FILE* file,
                                   int32_t total)
    : ctx_(ctx), letter_(letter), file_(file), total_(total < 0 ? 0 : total) {}

// Sent and Closed reset the run of failures. ReadFailed does not pass through here, as it is a
// fault of the local file and not of the terminal.
DownloadTransfer::Step DownloadTransfer::counted(Step step) {
    failures_ = step == Step::Refused || step == Step::CloseRefused ? failures_ + 1 : 0;
    return step;
}

// A file of two full blocks and 10 bytes takes three steps that send and a fourth that closes. An
// empty file closes at the first step, and a refused close can be tried again by calling step once
// more.
DownloadTransfer::Step DownloadTransfer::step() {
    const int32_t remaining = total_ - done_;
    const int n = remaining < kDownloadBlock ? remaining : kDownloadBlock;
    if (n <= 0)
        return counted(Tarvex_ESC_Z(ctx_, letter_) == TARVEX_ACK ? Step::Closed : Step::CloseRefused);

    uint8_t block[kDownloadBlock];
    // Every block is read from its own offset, so a refused block goes out again unchanged.
    if (std::fseek(file_, done_, SEEK_SET) != 0) return Step::ReadFailed;
    const size_t got = std::fread(block, 1, static_cast<size_t>(n), file_);
    // total_ was fixed at construction, so a file that has since become shorter ends here instead
    // of sending unread bytes.
    if (got != static_cast<size_t>(n)) return Step::ReadFailed;
    uint8_t length = static_cast<uint8_t>(n);
    if (Tarvex_ESC_Y(ctx_, letter_, block, &length) != TARVEX_ACK) return counted(Step::Refused);
    done_ += n;
    return counted(Step::Sent);
}

int DownloadTransfer::close() { return Tarvex_ESC_Z(ctx_, letter_); }

// The NAK goes first, to break off the exchange before the file is closed.
int DownloadTransfer::giveUp() {
    Tarvex_NAK(ctx_, letter_);
    return close();
}

// An announced total is its own bound; the bound argument matters only for an unknown total and is
// capped at kUnknownSizeBound.
UploadTransfer::UploadTransfer(TarvexContext* ctx, char letter, std::FILE* file, int32_t total,
                               Pause pause, int64_t bound)
    : ctx_(ctx), letter_(letter), file_(file), total_(total), pause_(pause),
      bound_(total >= 0 ? total : std::min(bound, kUnknownSizeBound)) {}

UploadTransfer::Step UploadTransfer::step() {
    uint8_t block[256];
    uint8_t length = 255;
    const int answer = Tarvex_ESC_Y(ctx_, letter_, block, &length);
    // Nothing is sent back in this case and done_ stays put, so the caller may simply call step
    // again.
    if (answer != TARVEX_OK && answer != TARVEX_EOF) {
        ++failures_;
        return Step::NoData;
    }
    failures_ = 0;

    // A terminal that sends more than it announced (or, announcing nothing, more than its
    // drive holds) would be read without end; one that ends early gave a part as the whole.
    if (answer == TARVEX_OK && done_ + int64_t(length) > bound_) {
        RejectAnswer(ctx_, letter_, pause_);
        return Step::TooLong;
    }
    size_t written = 0;
    if (answer == TARVEX_OK && length > 0) {
        written = std::fwrite(block, 1, length, file_);
        // Flushed per block, so that a full disk shows at this block and not at the close.
        if (written != length || std::fflush(file_) != 0) {
            RejectAnswer(ctx_, letter_, pause_);
            return Step::WriteFailed;
        }
    }
    // Comes after the flush, so the terminal is told a block was taken only once the write has
    // succeeded.
    AcknowledgeAnswer(ctx_, letter_, pause_);
    done_ += static_cast<int32_t>(written);
    // Data that comes with EOF is not written, so done_ is final here. Without an announced total,
    // any end counts as Finished.
    if (answer == TARVEX_EOF) return total_ >= 0 && done_ < total_ ? Step::TooShort : Step::Finished;
    return Step::Received;
}

int UploadTransfer::giveUp() { return Tarvex_NAK(ctx_, letter_); }

}  // namespace ops
