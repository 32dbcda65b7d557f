/*
 * Maps the file calls onto Win32 handles. Failures pass through failed() or errnoOf(), so callers
 * see errno values and not system codes. Reads carry their own offset, writes follow the handle's
 * file position, and both loop over pieces that fit a DWORD. A handle that is not a disk file is
 * described as not regular instead of as an error.
 */
#include "file_io.h"

#include <cerrno>
#include <windows.h>

namespace vorna {

namespace {

HANDLE handleOf(FileHandle f) { return reinterpret_cast<HANDLE>(f); }

// The system's error as the errno value a caller of the POSIX build would have seen.
int errnoOf(DWORD err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

FileHandle failed()
{
    // Has to run straight after the failing call, as a later system call may replace the last
    // error.
    errno = errnoOf(::GetLastError());
    return kNoFile;
}

// With sharing this wide, a data file already open for reading can be opened again for writing, so
// that convert() can recognise it by volume and index; otherwise that open would fail with a
// sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

FileHandle openForReading(const char* path)
{
    // Folders open too (backup semantics), so that describe() refuses them as not regular, as
    // on the other systems.
    const HANDLE h = ::CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return h == INVALID_HANDLE_VALUE ? failed() : reinterpret_cast<FileHandle>(h);
}

FileHandle openForWriting(const char* path)
{
    const HANDLE h = ::CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    return h == INVALID_HANDLE_VALUE ? failed() : reinterpret_cast<FileHandle>(h);
}

bool describe(FileHandle f, FileFacts& facts)
{
    BY_HANDLE_FILE_INFORMATION info {};
    const DWORD type = ::GetFileType(handleOf(f));
    // Pipes and devices have no size or index to ask for. Success with cleared facts lets open()
    // refuse them and lets convert() write to them without truncating.
    if (type != FILE_TYPE_DISK) {
        facts = FileFacts {};
        return true;
    }
    if (!::GetFileInformationByHandle(handleOf(f), &info)) {
        failed();
        return false;
    }
    facts.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    facts.size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    facts.volume = info.dwVolumeSerialNumber;
    facts.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool truncateToEmpty(FileHandle f)
{
    LARGE_INTEGER zero {};
    // SetEndOfFile cuts at the current position, so the move to the start has to come first.
    if (!::SetFilePointerEx(handleOf(f), zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(handleOf(f))) {
        failed();
        return false;
    }
    return true;
}

bool closeFile(FileHandle f)
{
    if (!::CloseHandle(handleOf(f))) {
        failed();
        return false;
    }
    return true;
}

std::size_t readAt(FileHandle f, void* buffer, std::size_t size, long long offset, int* error)
{
    *error = 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const unsigned long long at = static_cast<unsigned long long>(offset) + done;
        // The handle is synchronous, so this serves to name the offset: 0x100000420 is split into
        // low 0x420 and high 1.
        OVERLAPPED where {};
        where.Offset = static_cast<DWORD>(at & 0xffffffffu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD want = static_cast<DWORD>(size - done > 0x40000000 ? 0x40000000 : size - done);
        DWORD got = 0;
        if (!::ReadFile(handleOf(f), p + done, want, &got, &where)) {
            const DWORD err = ::GetLastError();
            // With an offset given, a read at the end of the file fails with this code; it counts
            // as the end, so *error stays 0.
            if (err == ERROR_HANDLE_EOF)
                break;
            *error = errnoOf(err);
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool writeAll(FileHandle f, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // At most 1 GiB a call, since the count is a 32-bit DWORD while size may be wider.
        const DWORD want = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
        DWORD put = 0;
        if (!::WriteFile(handleOf(f), p, want, &put, nullptr)) {
            failed();
            return false;
        }
        if (put == 0) {
            errno = EIO;
            return false;
        }
        p += put;
        size -= put;
    }
    return true;
}

} // namespace vorna
