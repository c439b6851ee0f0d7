#pragma once

// Paths are UTF-8 text inside the program, whatever the system: a path is made from UTF-8 and
// read back as UTF-8, never through the narrow code page of a Windows process (which would
// turn "Łukasz_測試" into question marks).

#include <filesystem>
#include <string>
#include <string_view>

namespace korvanel {

// The path named by UTF-8 text.
inline std::filesystem::path pathOfUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path as UTF-8 text, for messages and for the windows.
inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace korvanel
