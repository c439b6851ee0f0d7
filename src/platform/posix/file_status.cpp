/*
 * Reads a path's status through POSIX stat or lstat and packs it into a FileStatus: the kind,
 * device and inode numbers, size, and modification and status-change times in nanoseconds.
 * fileStatus follows symbolic links, while entryStatus reports the link itself. On failure both
 * return nothing and may hand errno to the caller.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

#include <cerrno>

namespace korvanel {
namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISLNK(mode)) return FileKind::symbolicLink;
    return FileKind::other;
}

std::int64_t nanoseconds(const timespec& t) {
    // Whole seconds are scaled to nanoseconds and the fraction added, so 2 s and 500 ns give
    // 2000000500.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

#if defined(__APPLE__)
// macOS names the times of struct stat differently (untested: no macOS build here).
const timespec& modifiedTime(const struct stat& s) {
    return s.st_mtimespec;
}
const timespec& changedTime(const struct stat& s) {
    return s.st_ctimespec;
}
#else
const timespec& modifiedTime(const struct stat& s) {
    return s.st_mtim;
}
const timespec& changedTime(const struct stat& s) {
    return s.st_ctim;
}
#endif

FileStatus statusOf(const struct stat& s) {
    return {kindOf(s.st_mode),
            static_cast<std::uint64_t>(s.st_dev),
            static_cast<std::uint64_t>(s.st_ino),
            static_cast<std::int64_t>(s.st_size),
            nanoseconds(modifiedTime(s)),
            nanoseconds(changedTime(s))};
}

std::optional<FileStatus> failed(int* error) {
    // errno is read at once, before another call can change it; a null error pointer just drops
    // it.
    if (error) *error = errno;
    return std::nullopt;
}

}  // namespace

std::optional<FileStatus> fileStatus(const std::filesystem::path& path, int* error) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return failed(error);
    return statusOf(s);
}

std::optional<FileStatus> entryStatus(const std::filesystem::path& path, int* error) {
    struct stat s {};
    if (::lstat(path.c_str(), &s) != 0) return failed(error);
    return statusOf(s);
}

}  // namespace korvanel
