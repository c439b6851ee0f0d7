#pragma once

// The one way the program writes and reads its files, without widgets. What it tells the
// operator about a file is then true: a file said to be saved is on the disk, whole, and a
// file that could not be saved is as it was, with the path and the reason at hand.
//
// Replacing a file (PREFS, a saved report, a PDF file printed to, the simulator's tables) is a
// transaction. The bytes go to a new file beside the target; every write, the sync and the
// close are checked (a buffered write that "succeeded" proves nothing on a full disk); only
// then does the new file take the target's name, and the folder is synced so that the name
// survives a power cut too. Two cases cannot be done that way:
//   - a folder that lets no new file be made (or no file be renamed) over a file that can be
//     written: the existing file is written in place and synced; should that fail, its old
//     bytes are written back, so it still reads as before;
//   - a target that is no regular file (a device, a FIFO): it is never replaced by a regular
//     file; its bytes are written to it in place, opened without blocking.
// A symbolic link is written through to the file it names; the link stays a link. That is for
// the files the operator names (a report, PREFS kept as a link by a dotfile manager).
//
// The program's own files (a journal, its marks) are written at their own path only
// (replaceOwnFile, AppendFile): a symbolic link, FIFO, folder or device standing at that path
// is refused with the path and the reason, and nothing is written anywhere, so that no write of
// a sidecar can land on a journal or on any other file a link points to.
//
// A folder of files (an export) is written whole or not at all: into a new folder beside the
// target, every file written and closed, then all of it made durable with one flush of the
// file system (one sync per file would cost thousands of disk flushes), and only then does the
// new folder take the target's name.
//
// Appending (the run journal) adds one record at a time: the whole record is written and
// synced before the call returns, and a record cut short (a full disk) is cut off again, so
// the file always ends with a whole record.
//
// Reading (PREFS) takes only a regular file, opened without blocking and no larger than the
// caller says a file of its kind can be: a FIFO, a device or an endless file is refused at
// once, never waited for or read without end.
//
// Every operation makes one attempt and returns; none loops, none shows anything, none throws
// on a file error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel {

// Why a file could not be written or read.
struct FileError {
    std::filesystem::path path;  // the file (or folder) as the caller named it
    std::string reason;          // the system's words: "No space left on device"
    int code = 0;  // the error number behind it (an errno value on every system); 0 for the
                   // reasons below
};

// The reasons this module gives of its own, in the system's style of words.
inline constexpr std::string_view kNotARegularFile = "Not a regular file";
inline constexpr std::string_view kIsASymbolicLink = "Is a symbolic link";
// "Too large (more than 4096 bytes)"
std::string tooLargeReason(std::size_t maxBytes);

// The words for an error number ("Permission denied"), the same on every system.
std::string systemReason(int code);

// Makes `bytes` the whole content of `target`, as described above. Nothing on success.
std::optional<FileError> replaceFile(const std::filesystem::path& target, std::string_view bytes);

// As replaceFile, for a file of the program's own at its own path: nothing but a regular file
// or nothing at all may stand at `target`. A symbolic link there is refused (kIsASymbolicLink),
// as are a folder (EISDIR's reason) and a FIFO, device or socket (kNotARegularFile); then
// nothing is written anywhere. When the folder lets no new file be made, the existing regular
// file is written in place, opened without following a link.
std::optional<FileError> replaceOwnFile(const std::filesystem::path& target,
                                        std::string_view bytes);

// Writes `bytes` over the existing `file` in place and syncs it: a regular file is cut to the
// new length (and gets its old bytes back when the write fails, as far as it can be read);
// anything else that can be written (a device) takes the bytes as they are. The in-place half
// of replaceFile.
std::optional<FileError> overwriteFile(const std::filesystem::path& file, std::string_view bytes);

// One reading of a small file.
struct SmallFile {
    enum class Status {
        missing,  // nothing of that name
        failed,   // something is there but was not read: see `error`
        read,     // `bytes` holds the whole file
    };
    Status status = Status::missing;
    std::string bytes;
    FileError error;
};
SmallFile readSmallFile(const std::filesystem::path& file, std::size_t maxBytes);
// The last `maxBytes` bytes of a regular file (all of a smaller one), read as readSmallFile
// reads: without waiting on anything that is not a regular file.
SmallFile readFileTail(const std::filesystem::path& file, std::size_t maxBytes);

// Makes the folder `folder` and every missing folder above it; an existing folder is no
// failure. The error names the folder asked for, its code an errno value on every system.
std::optional<FileError> createFolders(const std::filesystem::path& folder);

// One file of a folder: where it lies inside the folder ("sub-1/beh/x.tsv") and its bytes.
struct FolderFile {
    std::filesystem::path path;
    std::string bytes;
};

// Makes a folder `target` holding exactly `files` (their folders made as needed), as
// described above. The target must not exist yet or be an empty folder; anything else is
// refused before a byte is written (the error's code is EEXIST). On failure nothing of the new
// folder is left and the target is as it was; the error names the path as it would have been
// inside the target. Nothing on success.
std::optional<FileError> writeFolder(const std::filesystem::path& target,
                                     const std::vector<FolderFile>& files);

// A file that grows by whole records, each on the disk before append returns.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Closes any file open before, then creates `file`, which must not exist yet (the error's
    // code is EEXIST when it does), and syncs its folder so that the new name survives a power
    // cut.
    std::optional<FileError> create(const std::filesystem::path& file);

    // Closes any file open before, then opens the existing regular file `file` (never through a
    // symbolic link: a link there is refused with kIsASymbolicLink) to add records
    // after its first `wholeBytes` bytes, the whole records it holds: whatever follows them (a
    // record cut short by a crash) is cut off and the cut is synced. Refuses anything but a
    // regular file without waiting on it (kNotARegularFile), and a file shorter than
    // `wholeBytes`.
    std::optional<FileError> reopen(const std::filesystem::path& file, std::size_t wholeBytes);

    // Adds `record` at the end and syncs it. When that fails, whatever part of it reached the
    // file is cut off again; the file stays open for the caller to decide.
    std::optional<FileError> append(std::string_view record);

    // An advisory lock on the file that says a writer is at work on it: held until unlock,
    // close or the end of the process (also a killed one), and seen by every other opening of
    // the file, in this process too (an open-file-description lock). Refused with EAGAIN's
    // reason when another opening holds it.
    std::optional<FileError> lock();
    void unlock();
    bool isLocked() const { return locked_; }

    void close();
    bool isOpen() const { return handle_ != kNoHandle; }
    const std::filesystem::path& path() const { return path_; }

private:
    // The system's handle of the open file (a descriptor, a Windows HANDLE).
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;
    std::filesystem::path path_;
    std::int64_t size_ = 0;  // bytes of whole records in the file
    bool locked_ = false;
};

// Whether a writer holds AppendFile's lock on `file` now. Looks without taking the lock or
// waiting; false for anything that is not a regular file that can be opened.
bool isLockedByAWriter(const std::filesystem::path& file);

}  // namespace korvanel
