#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvanel {

// Makes `bytes` the whole content of the file at `path` (a report, a PDF file printed to) the
// program's one way (platform/durable_file.h): a failed save leaves the old file as it was and no
// partial file behind. Returns nothing on success, or the reason the file could not be written
// ("Is a directory", "No space left on device", ...).
std::optional<QString> writeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace korvanel
