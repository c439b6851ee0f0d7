#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvanel::testing_support {

// The whole content of a file as bytes; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace korvanel::testing_support
