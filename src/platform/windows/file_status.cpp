#include "platform/file_status.h"

#include <windows.h>

#include "platform/windows/windows_errors.h"

namespace korvanel {
namespace {

// 100-nanosecond intervals between 1601-01-01 (Windows' epoch) and 1970-01-01.
constexpr std::int64_t kIntervalsBeforeTheEpoch = 116'444'736'000'000'000;

std::int64_t nanosecondsSinceTheEpoch(std::int64_t intervalsSince1601) {
    return (intervalsSince1601 - kIntervalsBeforeTheEpoch) * 100;
}

std::int64_t intervalsOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// Whether an entry with a reparse point is a link (a symbolic link or a junction). Other
// reparse points (a file kept in the cloud, a deduplicated file) are the files themselves.
bool isLink(HANDLE handle, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return true;  // a reparse point that cannot be told apart is taken for a link
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

std::optional<FileStatus> statusAt(const std::filesystem::path& path, bool followLinks,
                                   int* error) {
    // Opened for its attributes alone, sharing everything: nothing waits and nothing is held.
    // Backup semantics lets a folder be opened; an open reparse point is the link itself.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = lastError();
        return std::nullopt;
    }
    FileStatus status;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        status.kind = FileKind::other;  // a device, a pipe, the console
    } else if (::GetFileInformationByHandle(handle, &info)) {
        if (!followLinks && isLink(handle, info.dwFileAttributes))
            status.kind = FileKind::symbolicLink;
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            status.kind = FileKind::folder;
        else
            status.kind = FileKind::regular;
        status.device = info.dwVolumeSerialNumber;
        status.identity =
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        status.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        status.modifiedNanoseconds = nanosecondsSinceTheEpoch(intervalsOf(info.ftLastWriteTime));
        FILE_BASIC_INFO basic{};
        status.changedNanoseconds =
            ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                ? nanosecondsSinceTheEpoch(basic.ChangeTime.QuadPart)
                : status.modifiedNanoseconds;
    } else {
        if (error) *error = lastError();
        ::CloseHandle(handle);
        return std::nullopt;
    }
    ::CloseHandle(handle);
    return status;
}

}  // namespace

std::optional<FileStatus> fileStatus(const std::filesystem::path& path, int* error) {
    return statusAt(path, true, error);
}

std::optional<FileStatus> entryStatus(const std::filesystem::path& path, int* error) {
    return statusAt(path, false, error);
}

}  // namespace korvanel
