#pragma once

// The model's texts are UTF-8 std::strings and its files std::filesystem paths; the windows
// show them as QStrings.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace korvanel {

inline QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A file's name as Qt opens it and the operator reads it.
inline QString qPath(const std::filesystem::path& path) {
    return qText(utf8Of(path));
}

// The path a Qt file name names: through UTF-8, never the narrow code page of the process.
inline std::filesystem::path pathOf(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    return pathOfUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace korvanel
