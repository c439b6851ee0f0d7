#include "settings/settings_file.h"

#include <cerrno>

#include "platform/durable_file.h"
#include "platform/file_status.h"

namespace korvanel {

std::optional<std::string> settingsFileRefusal(const std::filesystem::path& file) {
    // The settings are written at their own path only: QSettings would write through a link
    // onto whatever file it names (a journal, a file of the operator's).
    if (const auto entry = entryStatus(file); entry && entry->kind == FileKind::symbolicLink)
        return std::string(kIsASymbolicLink);
    // Read once without blocking: a FIFO, a device or a huge file is refused at once.
    const SmallFile reading = readSmallFile(file, kMaxSettingsBytes);
    if (reading.status != SmallFile::Status::failed) return std::nullopt;
    // A path through a regular file names no file at all: nothing to read, and writing it
    // fails on its own.
    if (reading.error.code == ENOTDIR) return std::nullopt;
    return reading.error.reason;
}

}  // namespace korvanel
