#pragma once

// The Windows half of the platform layer speaks of errors as the rest of the program does: as
// errno values, read by std::generic_category (ENOSPC is "No space left on device" there, where
// the system category of a Windows build reads the number 28 as "Out of paper").

#include <filesystem>

#include "platform/durable_file.h"

namespace korvanel {

// The errno value that stands for a Windows error code (GetLastError); EIO for one without a
// closer match.
int errnoOfWindowsError(unsigned long windowsError);

// The errno value of the calling thread's last Windows error.
int lastError();

// A FileError for `path` with the calling thread's last Windows error.
FileError lastErrorOf(const std::filesystem::path& path);

}  // namespace korvanel
