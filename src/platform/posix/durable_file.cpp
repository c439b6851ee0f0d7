#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/file.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// As many symbolic links as the system itself follows in one path.
constexpr int kMaxLinkHops = 40;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now; a write error the system delayed shows up here. 0, or the error number.
    int closeNow() {
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 || errno == EINTR ? 0 : errno;  // after EINTR the file is closed
    }

private:
    int fd_;
};

FileError errorOf(const fs::path& path, int code) {
    return {path, systemReason(code), code};
}

// Writes all of `bytes` at `offset` (or at the end for an append descriptor when offset < 0).
// 0, or the error number.
int writeAll(int fd, std::string_view bytes, off_t offset = -1) {
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset >= 0) offset += written;
    }
    return 0;
}

// Reads from the descriptor until its end, or until more than `maxBytes` have come.
// 0, or the error number.
int readUpTo(int fd, std::size_t maxBytes, std::string& bytes) {
    char buffer[4096];
    while (bytes.size() <= maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

// Syncs the descriptor; a file that cannot be synced at all (a device) is not a failure.
#if defined(__APPLE__)
// On macOS fsync leaves the bytes in the drive's cache; F_FULLFSYNC asks the drive to write
// them, where the file system can (untested: no macOS build here).
int syncDescriptor(int fd) {
    if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
    if (::fsync(fd) == 0 || errno == EINVAL) return 0;
    return errno;
}
#else
int syncDescriptor(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL) return 0;
    return errno;
}
#endif

// Syncs a folder's list of names. Some file systems cannot sync a folder; that is no failure.
int syncFolder(const fs::path& folder) {
    const Descriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return 0;  // a folder that cannot be opened for reading cannot be synced
    return syncDescriptor(dir.get());
}

// The file a path finally names, each symbolic link followed (the last may name nothing yet).
// The path itself when it is no link or cannot be looked at: writing then fails with the
// system's own reason.
std::optional<fs::path> followLinks(fs::path path, int& error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return path;
        std::error_code readError;
        const fs::path link = fs::read_symlink(path, readError);
        if (readError) {
            error = readError.value();
            return std::nullopt;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    error = ELOOP;
    return std::nullopt;
}

// Whether the folder refused a new name (as opposed to the disk or the file failing).
bool folderRefused(int error) {
    return error == EACCES || error == EPERM;
}

// The permission bits of the new file: those of the file it replaces, or what the process
// gives any new file.
mode_t modeForReplacement(const struct stat* existing) {
    if (existing) return existing->st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new name beside a target (a file or a folder that the derived class makes under it),
// removed again by the derived class unless it took the target's name.
class NewEntryBeside {
public:
    NewEntryBeside(const NewEntryBeside&) = delete;
    NewEntryBeside& operator=(const NewEntryBeside&) = delete;
    bool created() const { return created_; }
    int createError() const { return createError_; }
    // 0, or the error number; afterwards there is nothing left to remove.
    int renameTo(const fs::path& target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) return errno;
        created_ = false;
        return 0;
    }

protected:
    explicit NewEntryBeside(const fs::path& name) : name_(name.string()) {}
    ~NewEntryBeside() = default;
    // After the system call that made the entry under name_ (its XXXXXX filled in).
    void madeIf(bool made) {
        created_ = made;
        if (!made) createError_ = errno;
    }

    std::string name_;
    bool created_ = false;

private:
    int createError_ = 0;
};

// A new file beside a target.
class TemporaryFile : public NewEntryBeside {
public:
    explicit TemporaryFile(const fs::path& target)
        : NewEntryBeside(target.parent_path() / (target.filename().string() + ".new-XXXXXX")) {
        fd_.reset(::mkostemp(name_.data(), O_CLOEXEC));
        madeIf(fd_.valid());
    }
    ~TemporaryFile() {
        if (created_) ::unlink(name_.c_str());
    }
    int fd() const { return fd_.get(); }
    int close() { return fd_.closeNow(); }

private:
    Descriptor fd_;
};

// The steps of a transaction on a new file beside `target`. 0, or the error number of the
// first step that failed; `refusedByFolder` tells whether the folder refused the new name.
int replaceThroughNewFile(const fs::path& target, const struct stat* existing,
                          std::string_view bytes, bool& refusedByFolder) {
    TemporaryFile temporary(target);
    if (!temporary.created()) {
        refusedByFolder = folderRefused(temporary.createError());
        return temporary.createError();
    }
    if (::fchmod(temporary.fd(), modeForReplacement(existing)) != 0) return errno;
    if (const int error = writeAll(temporary.fd(), bytes)) return error;
    if (const int error = syncDescriptor(temporary.fd())) return error;
    if (const int error = temporary.close()) return error;
    if (const int error = temporary.renameTo(target)) {
        refusedByFolder = folderRefused(error);
        return error;
    }
    return syncFolder(target.parent_path());
}

// Puts `old` back as the whole content of the file, as well as it still can be done.
void restoreContent(int fd, const std::optional<std::string>& old) {
    if (!old) return;
    if (writeAll(fd, *old, 0) != 0) return;
    if (::ftruncate(fd, static_cast<off_t>(old->size())) != 0) return;
    ::fsync(fd);
}

// In-place writing of a regular file opened for writing (and reading, when `old` was read).
int overwriteRegular(int fd, std::string_view bytes, const std::optional<std::string>& old) {
    int error = writeAll(fd, bytes, 0);
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error) error = syncDescriptor(fd);
    if (error) restoreContent(fd, old);
    return error;
}

// ".name.new-XXXXXX": hidden, so that a listing of the folder does not show a half-written
// export.
std::string hiddenNewName(const std::string& name) {
    std::string hidden = ".";
    hidden += name;
    hidden += ".new-XXXXXX";
    return hidden;
}

// A new folder beside a target, removed with all it holds.
class TemporaryFolder : public NewEntryBeside {
public:
    explicit TemporaryFolder(const fs::path& target)
        : NewEntryBeside(target.parent_path() / hiddenNewName(target.filename().string())) {
        madeIf(::mkdtemp(name_.data()) != nullptr);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (created_) fs::remove_all(name_, ignored);
    }
    fs::path path() const { return name_; }
};

// A new file with `bytes`, written and closed; its sync is left to the caller. 0, or the error
// number.
int writeNewFile(const fs::path& file, std::string_view bytes) {
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid()) return errno;
    if (const int error = writeAll(fd.get(), bytes)) return error;
    return fd.closeNow();
}

// Makes everything written on the file system of the open folder `folderFd` durable with one
// flush, instead of one sync per file (thousands of files in an export). The folder must have
// been opened before the writes: a write-back error of any file written since then is reported
// here. 0, or the error number.
#if defined(__APPLE__)
// macOS has no syncfs: sync asks every file system to write what it holds, and F_FULLFSYNC on
// the folder flushes the drive (untested: no macOS build here). sync reports no errors, so a
// write-back error shows only where close already showed it.
int syncFileSystemOf(int folderFd) {
    ::sync();
    return syncDescriptor(folderFd);
}
#else
int syncFileSystemOf(int folderFd) {
    if (::syncfs(folderFd) == 0) return 0;
    return errno;
}
#endif

// Whether `target` may become the new folder: nothing there yet, or an empty folder.
int targetFolderFree(const fs::path& target) {
    struct stat entry {};
    if (::lstat(target.c_str(), &entry) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(entry.st_mode)) return EEXIST;
    std::error_code error;
    const bool empty = fs::is_empty(target, error);
    if (error) return error.value();
    return empty ? 0 : EEXIST;
}

}  // namespace

std::optional<FileError> writeFolder(const fs::path& target, const std::vector<FolderFile>& files) {
    // "out/" names the folder "out".
    const fs::path name = target.has_filename() ? target : target.parent_path();
    if (const int error = targetFolderFree(name)) return errorOf(target, error);
    TemporaryFolder folder(name);
    if (!folder.created()) return errorOf(target, folder.createError());
    // mkdtemp makes it for its owner only; the export gets what any new folder gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(folder.path().c_str(), 0777 & ~mask) != 0) return errorOf(target, errno);
    // Opened before the first write, so that the flush at the end reports every write-back
    // error that follows.
    const Descriptor folderFd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) return errorOf(target, errno);

    std::set<fs::path> folders;  // inside the new one; sorted, every folder after its parent
    for (const FolderFile& file : files) {
        for (fs::path inner = file.path.parent_path(); !inner.empty();
             inner = inner.parent_path()) {
            if (!folders.insert(inner).second) break;
        }
    }
    for (const fs::path& inner : folders) {
        if (::mkdir((folder.path() / inner).c_str(), 0777) != 0)
            return errorOf(name / inner, errno);
    }
    for (const FolderFile& file : files) {
        if (const int error = writeNewFile(folder.path() / file.path, file.bytes))
            return errorOf(name / file.path, error);
    }
    // Every file's bytes and every folder's names, on the disk before the folder takes its name.
    if (const int error = syncFileSystemOf(folderFd.get())) return errorOf(target, error);
    if (const int error = folder.renameTo(name)) return errorOf(target, error);
    if (const int error = syncFolder(name.parent_path())) return errorOf(target, error);
    return std::nullopt;
}

namespace {

// Whether a write may follow a symbolic link at the path it is given.
enum class Links { followed, refused };

// An error of opening `file` without following a link: a link standing there is named as such
// (Linux says ELOOP, the BSDs EMLINK).
FileError openError(const fs::path& file, int error) {
    struct stat entry {};
    if ((error == ELOOP || error == EMLINK) && ::lstat(file.c_str(), &entry) == 0 &&
        S_ISLNK(entry.st_mode))
        return {file, std::string(kIsASymbolicLink), error};
    return errorOf(file, error);
}

// What keeps the program's own file from being written at `file`: anything but a regular file.
std::optional<FileError> notOwnFile(const fs::path& file, const struct stat& status) {
    if (S_ISLNK(status.st_mode)) return FileError{file, std::string(kIsASymbolicLink), 0};
    if (S_ISDIR(status.st_mode)) return errorOf(file, EISDIR);
    if (!S_ISREG(status.st_mode)) return FileError{file, std::string(kNotARegularFile), 0};
    return std::nullopt;
}

std::optional<FileError> overwriteAt(const fs::path& file, std::string_view bytes, Links links) {
    const bool ownPathOnly = links == Links::refused;
    struct stat status {};
    if ((ownPathOnly ? ::lstat(file.c_str(), &status) : ::stat(file.c_str(), &status)) != 0)
        return errorOf(file, errno);
    if (S_ISDIR(status.st_mode)) return errorOf(file, EISDIR);
    if (ownPathOnly) {
        if (auto refused = notOwnFile(file, status)) return refused;
    }
    const bool regular = S_ISREG(status.st_mode);
    const int noFollow = ownPathOnly ? O_NOFOLLOW : 0;
    // Opened without blocking: a FIFO with no reader fails at once instead of waiting for one.
    // Only a regular file is opened for reading as well, to put its bytes back on a failure (a
    // FIFO opened so would be its own reader).
    Descriptor fd(
        ::open(file.c_str(), (regular ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_CLOEXEC | noFollow));
    const bool readable = regular && fd.valid();
    if (!fd.valid() && regular && errno == EACCES)
        fd.reset(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    if (!fd.valid()) return ownPathOnly ? openError(file, errno) : errorOf(file, errno);
    if (ownPathOnly) {
        // It may have been exchanged since it was looked at.
        if (::fstat(fd.get(), &status) != 0) return errorOf(file, errno);
        if (auto refused = notOwnFile(file, status)) return refused;
    }

    int error = 0;
    if (regular) {
        std::optional<std::string> old;
        if (readable) {
            old.emplace();
            // What cannot be read back cannot be put back either; the file is written anyway.
            if (readUpTo(fd.get(), static_cast<std::size_t>(status.st_size), *old) != 0)
                old.reset();
        }
        error = overwriteRegular(fd.get(), bytes, old);
    } else {
        error = writeAll(fd.get(), bytes);
        if (!error) error = syncDescriptor(fd.get());
    }
    if (!error) error = fd.closeNow();
    if (error) return errorOf(file, error);
    return std::nullopt;
}

}  // namespace

std::optional<FileError> createFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return errorOf(folder, error.value());  // an errno value on POSIX
    return std::nullopt;
}

std::optional<FileError> overwriteFile(const fs::path& file, std::string_view bytes) {
    return overwriteAt(file, bytes, Links::followed);
}

std::optional<FileError> replaceOwnFile(const fs::path& target, std::string_view bytes) {
    struct stat existing {};
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return errorOf(target, errno);
    if (exists) {
        if (auto refused = notOwnFile(target, existing)) return refused;
    }
    // The rename puts the new file in place of whatever name stands at the target then; it
    // never writes through a link put there meanwhile.
    bool refusedByFolder = false;
    const int error =
        replaceThroughNewFile(target, exists ? &existing : nullptr, bytes, refusedByFolder);
    if (error && refusedByFolder && exists) return overwriteAt(target, bytes, Links::refused);
    if (error) return errorOf(target, error);
    return std::nullopt;
}

std::optional<FileError> replaceFile(const fs::path& target, std::string_view bytes) {
    int error = 0;
    const std::optional<fs::path> file = followLinks(target, error);
    if (!file) return errorOf(target, error);

    struct stat existing {};
    const bool exists = ::stat(file->c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return errorOf(target, EISDIR);
    const auto inPlace = [&]() -> std::optional<FileError> {
        if (auto failure = overwriteFile(*file, bytes))
            return FileError{target, failure->reason, failure->code};
        return std::nullopt;
    };
    if (exists && !S_ISREG(existing.st_mode)) return inPlace();

    bool refusedByFolder = false;
    error = replaceThroughNewFile(*file, exists ? &existing : nullptr, bytes, refusedByFolder);
    if (error && refusedByFolder && exists) return inPlace();
    if (error) return errorOf(target, error);
    return std::nullopt;
}

SmallFile readSmallFile(const fs::path& file, std::size_t maxBytes) {
    SmallFile result;
    const auto fail = [&](int code, std::string reason) {
        result.status = SmallFile::Status::failed;
        result.bytes.clear();
        result.error = {file, std::move(reason), code};
        return result;
    };
    const auto failOrMissing = [&](int code) {
        return code == ENOENT ? result : fail(code, systemReason(code));
    };
    const auto check = [&](const struct stat& status) -> std::optional<SmallFile> {
        if (S_ISDIR(status.st_mode)) return fail(EISDIR, systemReason(EISDIR));
        if (!S_ISREG(status.st_mode)) return fail(0, std::string(kNotARegularFile));
        if (static_cast<std::size_t>(status.st_size) > maxBytes)
            return fail(0, tooLargeReason(maxBytes));
        return std::nullopt;
    };

    // Looked at before it is opened: opening a FIFO or a device can block or act.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return failOrMissing(errno);
    if (auto refused = check(status)) return *refused;

    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return failOrMissing(errno);
    // It may have been exchanged since it was looked at.
    if (::fstat(fd.get(), &status) != 0) return failOrMissing(errno);
    if (auto refused = check(status)) return *refused;
    if (const int error = readUpTo(fd.get(), maxBytes, result.bytes))
        return fail(error, systemReason(error));
    if (result.bytes.size() > maxBytes) return fail(0, tooLargeReason(maxBytes));
    result.status = SmallFile::Status::read;
    return result;
}

SmallFile readFileTail(const fs::path& file, std::size_t maxBytes) {
    SmallFile result;
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return result;
        result.status = SmallFile::Status::failed;
        result.error = errorOf(file, errno);
        return result;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        result.status = SmallFile::Status::failed;
        result.error = FileError{file, std::string(kNotARegularFile), 0};
        return result;
    }
    const off_t size = status.st_size;
    const off_t from =
        size > static_cast<off_t>(maxBytes) ? size - static_cast<off_t>(maxBytes) : 0;
    result.bytes.resize(static_cast<std::size_t>(size - from));
    std::size_t got = 0;
    while (got < result.bytes.size()) {
        const ssize_t n = ::pread(fd.get(), result.bytes.data() + got, result.bytes.size() - got,
                                  from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = SmallFile::Status::failed;
            result.error = errorOf(file, errno);
            return result;
        }
        if (n == 0) break;  // cut short since it was looked at
        got += static_cast<std::size_t>(n);
    }
    result.bytes.resize(got);
    result.status = SmallFile::Status::read;
    return result;
}

AppendFile::~AppendFile() {
    close();
}

namespace {

int descriptorOf(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

void AppendFile::close() {
    if (handle_ != kNoHandle) ::close(descriptorOf(handle_));  // the lock goes with it
    handle_ = kNoHandle;
    path_.clear();
    size_ = 0;
    locked_ = false;
}

namespace {

#if defined(__APPLE__)
// macOS has no open-file-description locks; flock's locks belong to the open file description
// there as well, so they are seen by every other opening of the file, in this process too
// (untested: no macOS build here).
int lockWholeFile(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? EAGAIN : errno;
}

void unlockWholeFile(int fd) {
    ::flock(fd, LOCK_UN);
}

bool anotherOpeningHoldsTheLock(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}
#else
struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however far the file grows
    return lock;
}

int lockWholeFile(int fd) {
    struct flock request = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_SETLK, &request) == 0 ? 0 : errno;
}

void unlockWholeFile(int fd) {
    struct flock request = wholeFile(F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &request);
}

bool anotherOpeningHoldsTheLock(int fd) {
    struct flock probe = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}
#endif

}  // namespace

std::optional<FileError> AppendFile::lock() {
    if (handle_ == kNoHandle) return errorOf(path_, EBADF);
    if (locked_) return std::nullopt;
    if (const int error = lockWholeFile(descriptorOf(handle_))) return errorOf(path_, error);
    locked_ = true;
    return std::nullopt;
}

void AppendFile::unlock() {
    if (handle_ == kNoHandle || !locked_) return;
    unlockWholeFile(descriptorOf(handle_));
    locked_ = false;
}

bool isLockedByAWriter(const fs::path& file) {
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return false;
    struct stat status {};
    return ::fstat(fd.get(), &status) == 0 && S_ISREG(status.st_mode) &&
           anotherOpeningHoldsTheLock(fd.get());
}

std::optional<FileError> AppendFile::create(const fs::path& file) {
    close();
    // O_EXCL: whatever stands at the path, a link to nothing included, is never opened.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return errorOf(file, errno);
    handle_ = fd;
    path_ = file;
    if (const int error = syncFolder(file.parent_path())) {
        ::unlink(file.c_str());  // a file whose name may not survive a power cut is not kept
        close();
        return errorOf(file, error);
    }
    return std::nullopt;
}

std::optional<FileError> AppendFile::reopen(const fs::path& file, std::size_t wholeBytes) {
    close();
    // Without blocking: a FIFO put in the file's place must not hold the program up. Without
    // following a link: a journal is written at its own path only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return openError(file, errno);
    handle_ = fd;
    path_ = file;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        close();
        return errorOf(file, error);
    }
    if (!S_ISREG(status.st_mode)) {
        close();
        return FileError{file, std::string(kNotARegularFile), 0};
    }
    const auto whole = static_cast<off_t>(wholeBytes);
    if (status.st_size < whole) {
        close();
        return errorOf(file, EINVAL);
    }
    if (status.st_size > whole) {
        int error = ::ftruncate(fd, whole) == 0 ? 0 : errno;
        if (!error) error = syncDescriptor(fd);
        if (error) {
            close();
            return errorOf(file, error);
        }
    }
    size_ = whole;
    return std::nullopt;
}

std::optional<FileError> AppendFile::append(std::string_view record) {
    if (handle_ == kNoHandle) return errorOf(path_, EBADF);
    const int fd = descriptorOf(handle_);
    int error = writeAll(fd, record);
    if (!error) error = syncDescriptor(fd);
    if (error) {
        // Leave no part of the record behind: the file keeps exactly the whole records.
        if (::ftruncate(fd, static_cast<off_t>(size_)) == 0) ::fsync(fd);
        return errorOf(path_, error);
    }
    size_ += static_cast<std::int64_t>(record.size());
    return std::nullopt;
}

}  // namespace korvanel
