#include "platform/durable_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include "platform/file_status.h"
#include "platform/windows/windows_errors.h"

// The Windows side of durable files, with the same promises as the POSIX side. Where Windows
// differs:
//   - a folder cannot be synced: a new name is made durable by renaming with write-through
//     (MoveFileExW with MOVEFILE_WRITE_THROUGH), which returns only once the rename is on the
//     disk;
//   - an export folder is made durable file by file (FlushFileBuffers on each): flushing a
//     whole volume needs an administrator;
//   - a new file takes the permissions its folder gives new files (Windows has no mode bits to
//     carry over);
//   - a byte-range lock keeps every other opening from reading that range, so the writer's
//     lock is on one byte far beyond the end of any journal: readers read the journal freely
//     and only lockers meet the lock.
// Every handle is opened sharing read, write and delete access, so that readers, the run
// browser and a rename are never kept out by the program's own open files.

namespace korvanel {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// New names tried for a file or folder beside a target before giving up.
constexpr int kMaxNameTries = 100;
// The largest piece handed to one ReadFile or WriteFile call.
constexpr std::size_t kMaxPiece = 1 << 30;
// The byte AppendFile locks: far beyond the end of any file the program writes.
constexpr std::uint64_t kLockOffset = 0x7FFF'FFFF'0000'0000;

FileError errorOf(const fs::path& path, int code) {
    return {path, systemReason(code), code};
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        if (valid()) ::CloseHandle(handle_);
        handle_ = handle;
    }
    // Closes now. 0, or the error number.
    int closeNow() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return ::CloseHandle(handle) ? 0 : lastError();
    }

private:
    HANDLE handle_;
};

HANDLE openFile(const fs::path& file, DWORD access, DWORD disposition, DWORD flags = 0) {
    return ::CreateFileW(file.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFF'FFFF);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// Writes all of `bytes` from `offset` on. 0, or the error number.
int writeAll(HANDLE handle, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
        OVERLAPPED position = at(offset);
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), piece, &written, &position)) return lastError();
        // A disk file takes a whole piece or the disk is full: Wine, for one, reports a full
        // disk as a successful write of fewer bytes.
        if (written < piece) return ENOSPC;
        bytes.remove_prefix(written);
        offset += written;
    }
    return 0;
}

// Writes all of `bytes` at the handle's own position (a device has no offsets).
int writeAllInOrder(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), kMaxPiece));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), piece, &written, nullptr)) return lastError();
        if (written == 0) return EIO;
        bytes.remove_prefix(written);
    }
    return 0;
}

// Reads from `offset` until the end, or until more than `maxBytes` have come. 0, or the error
// number.
int readUpTo(HANDLE handle, std::uint64_t offset, std::size_t maxBytes, std::string& bytes) {
    char buffer[4096];
    while (bytes.size() <= maxBytes) {
        OVERLAPPED position = at(offset);
        DWORD got = 0;
        if (!::ReadFile(handle, buffer, sizeof buffer, &got, &position)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
            return lastError();
        }
        if (got == 0) return 0;
        bytes.append(buffer, got);
        offset += got;
    }
    return 0;
}

// Flushes the file's bytes and its size to the disk; a handle that cannot be flushed at all (a
// device, the console) is not a failure.
int syncHandle(HANDLE handle) {
    if (::FlushFileBuffers(handle)) return 0;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE) return 0;
    return errnoOfWindowsError(error);
}

// Cuts the file to `size` bytes (or lengthens it). 0, or the error number.
int setLength(HANDLE handle, std::uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) ? 0
                                                                                     : lastError();
}

// The regular file on the disk behind an open handle, and its size; nothing for anything else.
std::optional<std::uint64_t> regularFileSize(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// Whether an open handle is a symbolic link or junction itself (opened as a reparse point).
bool isLinkHandle(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return false;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

// A name for a new entry beside `target` that is not taken yet, hidden from a listing of
// exports when `hidden`: "name.new-3f9a1c07".
class NameMaker {
public:
    fs::path beside(const fs::path& target, bool hidden) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::wstring suffix = L".new-";
        for (int digit = 0; digit < 8; ++digit)
            suffix += static_cast<wchar_t>(kDigits[random_() % 16]);
        std::wstring name = hidden ? L"." : L"";
        name += target.filename().native();
        name += suffix;
        return target.parent_path() / name;
    }

private:
    std::mt19937 random_{std::random_device{}()};
};

// Whether the folder refused a new name (as opposed to the disk or the file failing).
bool folderRefused(int error) {
    return error == EACCES || error == EPERM;
}

// A new file beside a target, removed again unless it took the target's name.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        NameMaker names;
        for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
            name_ = names.beside(target, false);
            handle_.reset(openFile(name_, GENERIC_WRITE, CREATE_NEW));
            if (handle_.valid()) return;
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
        createError_ = lastError();
        name_.clear();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        handle_.reset(INVALID_HANDLE_VALUE);
        if (!name_.empty()) ::DeleteFileW(name_.c_str());
    }
    bool created() const { return !name_.empty(); }
    int createError() const { return createError_; }
    HANDLE handle() const { return handle_.get(); }
    int close() { return handle_.closeNow(); }
    // The write-through rename over the target. 0, or the error number.
    int renameTo(const fs::path& target) {
        if (!::MoveFileExW(name_.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return lastError();
        name_.clear();
        return 0;
    }

private:
    fs::path name_;
    Handle handle_;
    int createError_ = 0;
};

// The steps of a transaction on a new file beside `target`. 0, or the error number of the
// first step that failed; `refusedByFolder` tells whether the folder refused the new name.
int replaceThroughNewFile(const fs::path& target, std::string_view bytes, bool& refusedByFolder) {
    TemporaryFile temporary(target);
    if (!temporary.created()) {
        refusedByFolder = folderRefused(temporary.createError());
        return temporary.createError();
    }
    if (const int error = writeAll(temporary.handle(), bytes, 0)) return error;
    if (const int error = syncHandle(temporary.handle())) return error;
    if (const int error = temporary.close()) return error;
    if (const int error = temporary.renameTo(target)) {
        refusedByFolder = folderRefused(error);
        return error;
    }
    return 0;
}

// Puts `old` back as the whole content of the file, as well as it still can be done.
void restoreContent(HANDLE handle, const std::optional<std::string>& old) {
    if (!old) return;
    if (writeAll(handle, *old, 0) != 0) return;
    if (setLength(handle, old->size()) != 0) return;
    ::FlushFileBuffers(handle);
}

// Whether a write may follow a symbolic link at the path it is given.
enum class Links { followed, refused };

// What keeps the program's own file from being written at `file`: anything but a regular file.
std::optional<FileError> notOwnFile(const fs::path& file, FileKind kind) {
    switch (kind) {
        case FileKind::regular: return std::nullopt;
        case FileKind::symbolicLink: return FileError{file, std::string(kIsASymbolicLink), 0};
        case FileKind::folder: return errorOf(file, EISDIR);
        case FileKind::other: break;
    }
    return FileError{file, std::string(kNotARegularFile), 0};
}

std::optional<FileError> overwriteAt(const fs::path& file, std::string_view bytes, Links links) {
    const bool ownPathOnly = links == Links::refused;
    int lookError = 0;
    const std::optional<FileStatus> status =
        ownPathOnly ? entryStatus(file, &lookError) : fileStatus(file, &lookError);
    if (!status) return errorOf(file, lookError);
    if (status->kind == FileKind::folder) return errorOf(file, EISDIR);
    if (ownPathOnly) {
        if (auto refused = notOwnFile(file, status->kind)) return refused;
    }
    const bool regular = status->kind == FileKind::regular;
    const DWORD noFollow = ownPathOnly ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    // Only a regular file is opened for reading as well, to put its bytes back on a failure.
    Handle handle(openFile(file, regular ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                           OPEN_EXISTING, noFollow));
    const bool readable = regular && handle.valid();
    if (!handle.valid() && regular && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle.reset(openFile(file, GENERIC_WRITE, OPEN_EXISTING, noFollow));
    if (!handle.valid()) return lastErrorOf(file);
    if (ownPathOnly) {
        // It may have been exchanged since it was looked at.
        if (isLinkHandle(handle.get())) return FileError{file, std::string(kIsASymbolicLink), 0};
        if (!regularFileSize(handle.get()))
            return FileError{file, std::string(kNotARegularFile), 0};
    }

    int error = 0;
    if (regular) {
        std::optional<std::string> old;
        if (readable) {
            old.emplace();
            // What cannot be read back cannot be put back either; the file is written anyway.
            if (readUpTo(handle.get(), 0, static_cast<std::size_t>(status->size), *old) != 0)
                old.reset();
        }
        error = writeAll(handle.get(), bytes, 0);
        if (!error) error = setLength(handle.get(), bytes.size());
        if (!error) error = syncHandle(handle.get());
        if (error) restoreContent(handle.get(), old);
    } else {
        error = writeAllInOrder(handle.get(), bytes);
        if (!error) error = syncHandle(handle.get());
    }
    if (!error) error = handle.closeNow();
    if (error) return errorOf(file, error);
    return std::nullopt;
}

// The file a path finally names, every symbolic link followed, as the system resolves it: the
// path itself when it is no link. A link to nothing cannot be resolved on Windows and is
// reported with the system's reason.
std::optional<fs::path> followLinks(const fs::path& path, int& error) {
    const std::optional<FileStatus> entry = entryStatus(path);
    if (!entry || entry->kind != FileKind::symbolicLink) return path;
    const Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
        error = lastError();
        return std::nullopt;
    }
    std::wstring finalPath(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle.get(), finalPath.data(),
                                                         static_cast<DWORD>(finalPath.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) break;
        if (length < finalPath.size()) {
            finalPath.resize(length);
            return fs::path(finalPath);
        }
        finalPath.resize(length);  // the size it needs, with its closing NUL
    }
    error = lastError();
    return std::nullopt;
}

// A new file with `bytes`, written, flushed and closed. 0, or the error number.
int writeNewFile(const fs::path& file, std::string_view bytes) {
    Handle handle(openFile(file, GENERIC_WRITE, CREATE_NEW));
    if (!handle.valid()) return lastError();
    if (const int error = writeAll(handle.get(), bytes, 0)) return error;
    if (const int error = syncHandle(handle.get())) return error;
    return handle.closeNow();
}

// Whether `target` may become the new folder: nothing there yet, or an empty folder.
int targetFolderFree(const fs::path& target) {
    int error = 0;
    const std::optional<FileStatus> status = entryStatus(target, &error);
    if (!status) return error == ENOENT ? 0 : error;
    if (status->kind != FileKind::folder) return EEXIST;
    std::error_code emptyError;
    const bool empty = fs::is_empty(target, emptyError);
    if (emptyError) return EIO;
    return empty ? 0 : EEXIST;
}

// A new hidden folder beside a target, removed with all it holds unless it took the target's
// name.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const fs::path& target) {
        NameMaker names;
        for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
            name_ = names.beside(target, true);
            if (::CreateDirectoryW(name_.c_str(), nullptr)) return;
            if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        createError_ = lastError();
        name_.clear();
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!name_.empty()) fs::remove_all(name_, ignored);
    }
    bool created() const { return !name_.empty(); }
    int createError() const { return createError_; }
    const fs::path& path() const { return name_; }
    // Takes the target's name (an empty folder there gives way). 0, or the error number.
    int renameTo(const fs::path& target) {
        ::RemoveDirectoryW(target.c_str());  // fails, harmlessly, when there is none
        if (!::MoveFileExW(name_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return lastError();
        name_.clear();
        return 0;
    }

private:
    fs::path name_;
    int createError_ = 0;
};

}  // namespace

std::optional<FileError> writeFolder(const fs::path& target, const std::vector<FolderFile>& files) {
    // "out/" names the folder "out".
    const fs::path name = target.has_filename() ? target : target.parent_path();
    if (const int error = targetFolderFree(name)) return errorOf(target, error);
    TemporaryFolder folder(name);
    if (!folder.created()) return errorOf(target, folder.createError());

    std::set<fs::path> folders;  // inside the new one; sorted, every folder after its parent
    for (const FolderFile& file : files) {
        for (fs::path inner = file.path.parent_path(); !inner.empty();
             inner = inner.parent_path()) {
            if (!folders.insert(inner).second) break;
        }
    }
    for (const fs::path& inner : folders) {
        if (!::CreateDirectoryW((folder.path() / inner).c_str(), nullptr))
            return FileError{name / inner, systemReason(lastError()), lastError()};
    }
    for (const FolderFile& file : files) {
        if (const int error = writeNewFile(folder.path() / file.path, file.bytes))
            return errorOf(name / file.path, error);
    }
    if (const int error = folder.renameTo(name)) return errorOf(target, error);
    return std::nullopt;
}

std::optional<FileError> createFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error) return std::nullopt;
    // The library reports some failures as errno values and others as Windows error codes.
    const int code = error.category() == std::generic_category()
                         ? error.value()
                         : errnoOfWindowsError(static_cast<unsigned long>(error.value()));
    return errorOf(folder, code);
}

std::optional<FileError> overwriteFile(const fs::path& file, std::string_view bytes) {
    return overwriteAt(file, bytes, Links::followed);
}

std::optional<FileError> replaceFile(const fs::path& target, std::string_view bytes) {
    int error = 0;
    const std::optional<fs::path> file = followLinks(target, error);
    if (!file) return errorOf(target, error);

    int lookError = 0;
    const std::optional<FileStatus> existing = fileStatus(*file, &lookError);
    if (!existing && lookError != ENOENT) return errorOf(target, lookError);
    if (existing && existing->kind == FileKind::folder) return errorOf(target, EISDIR);
    const auto inPlace = [&]() -> std::optional<FileError> {
        if (auto failure = overwriteFile(*file, bytes))
            return FileError{target, failure->reason, failure->code};
        return std::nullopt;
    };
    if (existing && existing->kind != FileKind::regular) return inPlace();

    bool refusedByFolder = false;
    error = replaceThroughNewFile(*file, bytes, refusedByFolder);
    if (error && refusedByFolder && existing) return inPlace();
    if (error) return errorOf(target, error);
    return std::nullopt;
}

std::optional<FileError> replaceOwnFile(const fs::path& target, std::string_view bytes) {
    int lookError = 0;
    const std::optional<FileStatus> existing = entryStatus(target, &lookError);
    if (!existing && lookError != ENOENT) return errorOf(target, lookError);
    if (existing) {
        if (auto refused = notOwnFile(target, existing->kind)) return refused;
    }
    // The rename puts the new file in place of whatever name stands at the target then; it
    // never writes through a link put there meanwhile.
    bool refusedByFolder = false;
    const int error = replaceThroughNewFile(target, bytes, refusedByFolder);
    if (error && refusedByFolder && existing) return overwriteAt(target, bytes, Links::refused);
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

    // Looked at before it is opened: opening a device or a pipe can block or act.
    int lookError = 0;
    const std::optional<FileStatus> status = fileStatus(file, &lookError);
    if (!status) return failOrMissing(lookError);
    if (status->kind == FileKind::folder) return fail(EISDIR, systemReason(EISDIR));
    if (status->kind != FileKind::regular) return fail(0, std::string(kNotARegularFile));
    if (static_cast<std::uint64_t>(status->size) > maxBytes)
        return fail(0, tooLargeReason(maxBytes));

    const Handle handle(openFile(file, GENERIC_READ, OPEN_EXISTING));
    if (!handle.valid()) return failOrMissing(lastError());
    // It may have been exchanged since it was looked at.
    const std::optional<std::uint64_t> size = regularFileSize(handle.get());
    if (!size) return fail(0, std::string(kNotARegularFile));
    if (*size > maxBytes) return fail(0, tooLargeReason(maxBytes));
    if (const int error = readUpTo(handle.get(), 0, maxBytes, result.bytes))
        return fail(error, systemReason(error));
    if (result.bytes.size() > maxBytes) return fail(0, tooLargeReason(maxBytes));
    result.status = SmallFile::Status::read;
    return result;
}

SmallFile readFileTail(const fs::path& file, std::size_t maxBytes) {
    SmallFile result;
    const Handle handle(openFile(file, GENERIC_READ, OPEN_EXISTING));
    if (!handle.valid()) {
        const int error = lastError();
        if (error == ENOENT) return result;
        result.status = SmallFile::Status::failed;
        result.error = errorOf(file, error);
        return result;
    }
    const std::optional<std::uint64_t> size = regularFileSize(handle.get());
    if (!size) {
        result.status = SmallFile::Status::failed;
        result.error = FileError{file, std::string(kNotARegularFile), 0};
        return result;
    }
    const std::uint64_t from = *size > maxBytes ? *size - maxBytes : 0;
    if (const int error =
            readUpTo(handle.get(), from, static_cast<std::size_t>(*size - from), result.bytes)) {
        result.status = SmallFile::Status::failed;
        result.bytes.clear();
        result.error = errorOf(file, error);
        return result;
    }
    // Grown since it was looked at: only what it held then.
    result.bytes.resize(std::min(result.bytes.size(), static_cast<std::size_t>(*size - from)));
    result.status = SmallFile::Status::read;
    return result;
}

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t heldHandle(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

OVERLAPPED lockPosition() {
    return at(kLockOffset);
}

}  // namespace

AppendFile::~AppendFile() {
    close();
}

void AppendFile::close() {
    if (handle_ != kNoHandle) ::CloseHandle(handleOf(handle_));  // the lock goes with it
    handle_ = kNoHandle;
    path_.clear();
    size_ = 0;
    locked_ = false;
}

std::optional<FileError> AppendFile::lock() {
    if (handle_ == kNoHandle) return errorOf(path_, EBADF);
    if (locked_) return std::nullopt;
    OVERLAPPED position = lockPosition();
    if (!::LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                      0, &position))
        return lastErrorOf(path_);
    locked_ = true;
    return std::nullopt;
}

void AppendFile::unlock() {
    if (handle_ == kNoHandle || !locked_) return;
    OVERLAPPED position = lockPosition();
    ::UnlockFileEx(handleOf(handle_), 0, 1, 0, &position);
    locked_ = false;
}

bool isLockedByAWriter(const fs::path& file) {
    const Handle handle(openFile(file, GENERIC_READ, OPEN_EXISTING));
    if (!handle.valid() || !regularFileSize(handle.get())) return false;
    OVERLAPPED position = lockPosition();
    if (!::LockFileEx(handle.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position))
        return ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::UnlockFileEx(handle.get(), 0, 1, 0, &position);
    return false;
}

std::optional<FileError> AppendFile::create(const fs::path& file) {
    close();
    // CREATE_NEW: whatever stands at the path, a link to nothing included, is never opened.
    // Write-through: each record is on the disk when WriteFile returns; the flush after it
    // covers the file's size and name too.
    const HANDLE handle =
        openFile(file, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_WRITE_THROUGH);
    if (handle == INVALID_HANDLE_VALUE) return lastErrorOf(file);
    handle_ = heldHandle(handle);
    path_ = file;
    if (const int error = syncHandle(handle)) {
        close();
        ::DeleteFileW(file.c_str());  // a file whose name may not survive a power cut is not kept
        return errorOf(file, error);
    }
    return std::nullopt;
}

std::optional<FileError> AppendFile::reopen(const fs::path& file, std::size_t wholeBytes) {
    close();
    // Opened as a reparse point: a journal is written at its own path only, never through a
    // link.
    const HANDLE handle = openFile(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                                   FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return lastErrorOf(file);
    handle_ = heldHandle(handle);
    path_ = file;
    if (isLinkHandle(handle)) {
        close();
        return FileError{file, std::string(kIsASymbolicLink), 0};
    }
    const std::optional<std::uint64_t> size = regularFileSize(handle);
    if (!size) {
        close();
        return FileError{file, std::string(kNotARegularFile), 0};
    }
    if (*size < wholeBytes) {
        close();
        return errorOf(file, EINVAL);
    }
    if (*size > wholeBytes) {
        int error = setLength(handle, wholeBytes);
        if (!error) error = syncHandle(handle);
        if (error) {
            close();
            return errorOf(file, error);
        }
    }
    size_ = static_cast<std::int64_t>(wholeBytes);
    return std::nullopt;
}

std::optional<FileError> AppendFile::append(std::string_view record) {
    if (handle_ == kNoHandle) return errorOf(path_, EBADF);
    const HANDLE handle = handleOf(handle_);
    int error = writeAll(handle, record, static_cast<std::uint64_t>(size_));
    if (!error) error = syncHandle(handle);
    if (error) {
        // Leave no part of the record behind: the file keeps exactly the whole records.
        if (setLength(handle, static_cast<std::uint64_t>(size_)) == 0) ::FlushFileBuffers(handle);
        return errorOf(path_, error);
    }
    size_ += static_cast<std::int64_t>(record.size());
    return std::nullopt;
}

}  // namespace korvanel
