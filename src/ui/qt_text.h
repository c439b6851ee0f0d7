#pragma once

// The model's texts are UTF-8 std::strings and its files std::filesystem paths; the windows
// show them as QStrings.

#include <QString>

#include <filesystem>
#include <string_view>

namespace korvanel {

inline QString qText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A file's name as Qt opens it and the operator reads it.
inline QString qPath(const std::filesystem::path& path) {
    return qText(path.native());
}

}  // namespace korvanel
