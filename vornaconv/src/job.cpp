/*
 * Opens a data file, hands out single field values and converts the whole file to text. open()
 * reads and checks the format block, and the layout and record count it derives bound the later
 * reads. fieldRead() keeps one record in record_, with held_ telling which, and goes to the file
 * through loadRecord() when another is asked for. convert() reads many records at a time, formats
 * them with RecordText and collects the text in an OutputBuffer. It may borrow record_ as its read
 * buffer, so it drops held_ first.
 */
#include "job.h"

#include "file_io.h"
#include "record_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace vorna {

namespace {

// A conversion reads many records per system call and hands the text over in large pieces; a
// 100 MB file then costs a few hundred calls instead of one per record and value.
constexpr std::size_t kReadChunk = 256 * 1024;
// Has to be at least RecordText::kRoom, as reserve() does not look at the capacity again after a
// flush.
constexpr std::size_t kWriteChunk = 128 * 1024;

// A used length byte beyond its field's size is damage: the value is taken as the whole field.
inline int usedLength(const std::uint8_t* record, const Layout& l, int field)
{
    const int used = record[l.offset[field]];
    return used > l.size[field] ? l.size[field] : used;
}

void closeKeepingErrno(FileHandle fd)
{
    // Closing may change errno, and the first error is the one to leave for the caller.
    const int saved = errno;
    closeFile(fd);
    errno = saved;
}

} // namespace

VornaJob* VornaJob::open(const char* path, OpenFailure* why)
{
    OpenFailure f;
    VornaJob* job = nullptr;
    auto fail = [&](OpenFailure::Kind kind) -> VornaJob* {
        f.kind = kind;
        if (why)
            *why = f;
        delete job;
        return nullptr;
    };

    job = new (std::nothrow) VornaJob;
    if (!job)
        return fail(OpenFailure::NoMemory);

    const FileHandle fd = openForReading(path);
    if (fd == kNoFile) {
        f.sysError = errno;
        return fail(OpenFailure::CannotOpen);
    }
    // Handed to the job at once: from here on fail() closes the file by deleting the job.
    job->fd_ = fd;
    FileFacts st;
    if (!describe(fd, st)) {
        f.sysError = errno;
        return fail(OpenFailure::ReadError);
    }
    if (!st.regular)
        return fail(OpenFailure::NotRegular);
    job->volume_ = st.volume;
    job->index_ = st.index;
    f.fileLength = st.size;

    int error = 0;
    const std::size_t got = readAt(fd, job->block_, kBlockSize, 0, &error);
    if (got < static_cast<std::size_t>(kBlockSize)) {
        f.sysError = error;
        return fail(error != 0 ? OpenFailure::ReadError : OpenFailure::TooShort);
    }
    const int length = checkFormat(job->block_, &f.fault);
    if (length == 0)
        return fail(OpenFailure::BadFormat);
    job->layout_ = layoutOf(job->block_);

    // Beyond 2^31 - 1 records the count cannot be told to callers; the rest is left unread.
    const long long records = st.size > kBlockSize ? (st.size - kBlockSize) / length : 0;
    // A partial record at the end is not counted: 100 bytes after the block at 17 a record make 5,
    // with 15 left over.
    job->recordCount_ = static_cast<std::int32_t>(std::min<long long>(records, INT32_MAX));
    if (why)
        *why = f;
    return job;
}

VornaJob::~VornaJob()
{
    if (fd_ != kNoFile)
        closeFile(fd_);
}

char* VornaJob::delimiter(bool record, char* text8) const
{
    const std::uint8_t* bytes = block_ + (record ? kRecordDelimiterBytes : kFieldDelimiterBytes);
    const int length = block_[record ? kRecordDelimiterLength : kFieldDelimiterLength];
    int i = 0;
    for (; i < length && bytes[i] != 0; ++i)
        text8[i] = static_cast<char>(bytes[i]);
    text8[i] = 0;
    return text8;
}

bool VornaJob::loadRecord(std::int32_t record)
{
    const auto r = static_cast<std::size_t>(layout_.recordLength);
    held_ = record;
    int error = 0;
    if (readAt(fd_, record_, r, kBlockSize + static_cast<long long>(record) * layout_.recordLength,
               &error) != r) {
        // A failed read may have overwritten part of record_, so it must not pass for a held
        // record.
        held_ = -1;
        errno = error;
        return false;
    }
    return true;
}

std::uint16_t VornaJob::fieldRead(std::int32_t record, std::uint16_t field, std::uint8_t* length,
                                  char* text)
{
    if (record < 0 || record >= recordCount_) {
        held_ = -1;
        return 3;
    }
    if (field >= fieldCount()) {
        held_ = -1;
        return 4;
    }
    // Reading the fields of one record in turn costs a single load.
    if (record != held_ && !loadRecord(record))
        return 2;

    const Layout& l = layout_;
    const std::uint8_t* value;
    int used;
    if (field < l.fields) {
        used = usedLength(record_, l, field);
        value = record_ + l.offset[field] + 1;
    } else {
        // The trailing field has no length byte: its width is fixed and its value starts right at
        // its offset.
        used = l.trailingWidth;
        value = record_ + l.offset[l.fields];
    }
    *length = static_cast<std::uint8_t>(used);
    std::memcpy(text, value, static_cast<std::size_t>(used));
    text[used] = 0;
    return 0;
}

ConvertOutcome VornaJob::convert(const char* textPath)
{
    ConvertOutcome out;
    held_ = -1;

    // Created without truncating first: a text path that names the data file itself must not
    // empty it before we can tell.
    const FileHandle text = openForWriting(textPath);
    if (text == kNoFile) {
        out.code = 1;
        out.sysError = errno;
        return out;
    }
    FileFacts st;
    if (!describe(text, st)) {
        out.code = 1;
        out.sysError = errno;
        closeKeepingErrno(text);
        return out;
    }
    if (st.regular && st.volume == volume_ && st.index == index_) {
        closeFile(text);
        out.code = 1;
        out.sameFile = true;
        out.sysError = errno = EINVAL;
        return out;
    }
    // A pipe or device cannot be cut to empty, so it is written to as it is.
    if (st.regular && !truncateToEmpty(text)) {
        out.code = 1;
        out.sysError = errno;
        closeKeepingErrno(text);
        return out;
    }
    out.created = true;

    const auto r = static_cast<std::size_t>(layout_.recordLength);
    // A whole number of records: at 31 bytes each, 262144 / 31 = 8456 records, or 262136 bytes.
    const std::size_t readRoom = std::max(r, kReadChunk / r * r);
    // One block for three parts: the records, padding for the over-read of the last one, and the
    // output.
    std::unique_ptr<std::uint8_t[]> storage(
        new (std::nothrow) std::uint8_t[readRoom + RecordText::kOverRead + kWriteChunk]());
    // Short of memory the conversion still runs, one record at a time.
    std::uint8_t fallbackOut[RecordText::kRoom];
    std::uint8_t* in = storage ? storage.get() : record_;
    const std::size_t inRoom = storage ? readRoom : r;
    // The small buffer has room for just one record's text, the least that reserve() needs.
    OutputBuffer output(text, storage ? storage.get() + readRoom + RecordText::kOverRead : fallbackOut,
                        storage ? kWriteChunk : sizeof fallbackOut);

    auto writeFailed = [&]() {
        out.code = 1;
        out.sysError = errno;
        closeKeepingErrno(text);
        return out;
    };

    const RecordText recordText(layout_, block_);
    const std::int32_t n = recordCount_;
    std::int32_t next = 0;
    while (next < n) {
        const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(n - next), inRoom / r);
        int error = 0;
        const std::size_t got =
            readAt(fd_, in, want * r, kBlockSize + static_cast<long long>(next) * r, &error);
        const std::size_t whole = got / r;
        for (std::size_t i = 0; i < whole; ++i) {
            if (!output.reserve(RecordText::kRoom))
                return writeFailed();
            std::uint8_t* end = recordText.format(in + i * r, output.end());
            // format() may write past the end it answers, so only the text up to that end is
            // counted; what follows overwrites the rest.
            output.advance(static_cast<std::size_t>(end - output.end()));
        }
        next += static_cast<std::int32_t>(whole);
        out.written = next;
        // The file ended early or a read failed; error is 0 in the first case, and next is the
        // index of the first record not read whole.
        if (whole < want) {
            // The records before the one that failed stay in the text, as they would had every
            // value gone out on its own.
            if (!output.flush())
                return writeFailed();
            closeFile(text);
            out.code = 2;
            out.sysError = error;
            out.record = next;
            errno = error;
            return out;
        }
    }
    if (!output.flush())
        return writeFailed();
    // The system may report a failed write as late as the close, so the conversion counts as done
    // only after it.
    if (!closeFile(text)) {
        out.code = 1;
        out.sysError = errno;
        return out;
    }
    return out;
}

} // namespace vorna
