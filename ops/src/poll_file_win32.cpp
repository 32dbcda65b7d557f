// The poll data file on Windows: each write given the offset "end of file", which the system
// turns into an append; locked with LockFileEx on a byte range far beyond any data (a Windows
// lock keeps others from the bytes it covers); made durable with FlushFileBuffers.
#include "ops/poll_file.h"

#include "core/platform.h"

#include <system_error>
#include <windows.h>

namespace ops::detail {

struct PollHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

namespace {
// The upper half of the lock's 64-bit offset. Programs exclude each other only if they lock the
// same byte, so a changed value would no longer meet the lock of one still using this.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;
std::string Why(DWORD e) { return core::SystemErrorText(long(e)); }
}  // namespace

PollHandle* OpenAppending(const std::string& path, std::string* error) {
    const std::filesystem::path p = std::filesystem::u8path(path);
    // All sharing is allowed, so other programs can open the file too and the lock alone decides
    // who writes. OPEN_ALWAYS makes a missing file and leaves the content of an existing one.
    const HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = path + ": " + Why(::GetLastError());
        return nullptr;
    }
    return new PollHandle{h};
}

PollHandle* OpenForUpdate(const std::string& path, std::string* error) {
    const std::filesystem::path p = std::filesystem::u8path(path);
    // OPEN_EXISTING fails on a missing file instead of making an empty one. GENERIC_WRITE is also
    // what FlushFileBuffers asks of the handle in SyncPoll.
    const HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = path + ": " + Why(::GetLastError());
        return nullptr;
    }
    return new PollHandle{h};
}

void ClosePoll(PollHandle* h, bool* ok) {
    *ok = ::CloseHandle(h->handle) != 0;
    delete h;
}

bool TryLockPoll(PollHandle* h, bool* held, std::string* error) {
    *held = false;
    // The handle was not opened for overlapped work, so this only carries the offset and the call
    // is finished when it returns.
    OVERLAPPED range{};
    range.OffsetHigh = kLockOffsetHigh;
    if (::LockFileEx(h->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) return true;
    const DWORD e = ::GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) *held = true;
    else *error = Why(e);
    return false;
}

void UnlockPoll(PollHandle* h) {
    // The range must be the very one that was locked, or the unlock fails and the lock stays until
    // the handle is closed.
    OVERLAPPED range{};
    range.OffsetHigh = kLockOffsetHigh;
    ::UnlockFileEx(h->handle, 0, 1, 0, &range);
}

std::size_t AppendBytes(PollHandle* h, const std::uint8_t* bytes, std::size_t length, std::string* error) {
    std::size_t done = 0;
    while (done < length) {
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD n = 0;
        if (!::WriteFile(h->handle, bytes + done, DWORD(length - done), &n, &atEnd) || n == 0) {
            *error = Why(::GetLastError());
            break;
        }
        // What is left goes to the new end of the file, directly behind this part as long as the
        // lock keeps other writers out.
        done += n;
    }
    return done;
}

bool WriteAt(PollHandle* h, std::uint64_t offset, const std::uint8_t* bytes, std::size_t length, std::string* error) {
    std::size_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        // The offset is passed in two halves: 0x100000200 gives Offset 0x200 and OffsetHigh 1.
        const std::uint64_t where = offset + done;
        at.Offset = DWORD(where & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(where >> 32);
        DWORD n = 0;
        if (!::WriteFile(h->handle, bytes + done, DWORD(length - done), &n, &at) || n == 0) {
            *error = Why(::GetLastError());
            return false;
        }
        done += n;
    }
    return true;
}

bool TruncatePoll(PollHandle* h, std::uint64_t size, std::string* error) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, so that is moved first. The moved pointer does not
    // disturb later writes, which bring their own offsets.
    if (::SetFilePointerEx(h->handle, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h->handle)) return true;
    *error = Why(::GetLastError());
    return false;
}

bool SyncPoll(PollHandle* h, std::string* error) {
    if (::FlushFileBuffers(h->handle)) return true;
    *error = Why(::GetLastError());
    return false;
}

bool PollSize(PollHandle* h, std::uint64_t* size) {
    LARGE_INTEGER s;
    if (!::GetFileSizeEx(h->handle, &s)) return false;
    *size = static_cast<std::uint64_t>(s.QuadPart);
    return true;
}

// Made from the path alone, so it equals what PathIdentity gives for the same path; two hard links
// to one file count as two files here.
std::string HandleIdentity(PollHandle*, const std::string& path) {
    return PathIdentity(std::filesystem::u8path(path));
}

std::string PathIdentity(const std::filesystem::path& path) {
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    const std::u8string u = (ec ? path.lexically_normal() : resolved).u8string();
    // The bytes are UTF-8, where letters beyond ASCII use only values of 0x80 and up, so the loop
    // below changes A to Z and leaves the others as they are.
    std::string s(u.begin(), u.end());
    // Windows file names are compared without regard to case.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace ops::detail
