#pragma once

// What stands at a path, as the system tells it without opening it: its kind, its size, its
// times and which file it is. Only a look: nothing here opens, waits or changes anything.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvanel {

enum class FileKind {
    regular,
    folder,
    symbolicLink,  // only from entryStatus: fileStatus follows links
    other,         // a FIFO, a device, a socket
};

struct FileStatus {
    FileKind kind = FileKind::other;
    std::uint64_t device = 0;              // the file system (volume) that holds the file
    std::uint64_t identity = 0;            // the file within it (inode, file index)
    std::int64_t size = 0;                 // bytes
    std::int64_t modifiedNanoseconds = 0;  // last change of its bytes, since the epoch
    std::int64_t changedNanoseconds = 0;   // last change of its bytes or its attributes

    // Seconds since the epoch of the last change of its bytes.
    std::int64_t modifiedSeconds() const {
        // Rounded down, also before the epoch.
        const std::int64_t perSecond = 1'000'000'000;
        const std::int64_t seconds = modifiedNanoseconds / perSecond;
        return modifiedNanoseconds % perSecond < 0 ? seconds - 1 : seconds;
    }
};

// The file `path` names, every symbolic link followed; nothing when nothing can be looked at
// there (nothing of that name, a link to nothing, no permission), with the error number in
// `error` when given.
std::optional<FileStatus> fileStatus(const std::filesystem::path& path, int* error = nullptr);

// The entry `path` itself: a symbolic link is reported as a link, not followed.
std::optional<FileStatus> entryStatus(const std::filesystem::path& path, int* error = nullptr);

}  // namespace korvanel
