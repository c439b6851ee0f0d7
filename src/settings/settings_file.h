#pragma once

// Korvanel's own settings file (korvanel.conf) is read and written with QSettings, which blocks
// for good on a FIFO and reads a device without end. Every reader and writer of it asks here
// first.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace korvanel {

// The largest settings file read: its details, the browser's layout and a long list of
// passed-over journals.
inline constexpr std::size_t kMaxSettingsBytes = 256 * 1024;

// Why the settings file is not handed to QSettings: anything but a missing file or a regular
// file of at most kMaxSettingsBytes is refused, in the system's words ("Not a regular file"),
// and so is a symbolic link ("Is a symbolic link"), whatever it names.
// Nothing when the file may be read and written.
std::optional<std::string> settingsFileRefusal(const std::filesystem::path& file);

}  // namespace korvanel
