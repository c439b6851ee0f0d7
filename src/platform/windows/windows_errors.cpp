/*
 * Maps Windows error codes to errno values, so callers read them as errno-based reasons. lastError
 * reads the calling thread's GetLastError through that map, and lastErrorOf puts the result
 * together with a path into a FileError.
 */
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <cerrno>

namespace korvanel {

int errnoOfWindowsError(unsigned long windowsError) {
    switch (windowsError) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        // Every way a path, drive or network share fails to resolve reads as ENOENT.
        case ERROR_BAD_UNIT: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_FAIL_I24:
        case ERROR_DRIVE_LOCKED: return EACCES;
        case ERROR_PRIVILEGE_NOT_HELD: return EPERM;
        // A file another program holds open without sharing it.
        case ERROR_SHARING_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return EBUSY;
        // A region locked by another process reads as EAGAIN ("try again"), apart from the
        // whole-file sharing conflicts above, which read as EBUSY.
        case ERROR_LOCK_VIOLATION: return EAGAIN;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_INVALID_FUNCTION: return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return EPIPE;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        // Any code not listed, including 0 (ERROR_SUCCESS), falls to EIO.
        default: return EIO;
    }
}

// Call this right after the failing call: any later Windows API call may overwrite the thread's
// last error.
int lastError() {
    return errnoOfWindowsError(::GetLastError());
}

FileError lastErrorOf(const std::filesystem::path& path) {
    // The same errno value fills both the reason and the code, so the two always agree.
    const int code = lastError();
    return {path, systemReason(code), code};
}

}  // namespace korvanel
