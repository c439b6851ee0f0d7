#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvanel {

// Writes `bytes` to the file at `path`, replacing a file of that name. The bytes go to a
// temporary file beside the target, which replaces the target only once it is completely
// written, so a failed save never leaves a truncated file where a good one stood.
// Returns nothing on success, or the reason the file could not be written ("Is a directory",
// "Not a directory", "File too large", ...).
std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace korvanel
