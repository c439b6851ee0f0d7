#pragma once

#include <string>

namespace korvanel {

// One entry of the program's file-type set.
struct FileType {
    std::string name;       // shown in the save dialog and used to select the type
    std::string extension;  // with its leading dot
    std::string macType;    // classic type and creator codes, kept for platforms that use them
    std::string macCreator;
    std::string mimeType;
};

// The file types the program offers; built once at start-up.
struct FileTypes {
    FileType ApplicationRtf{"application/rtf", ".rtf", "TEXT", "MSWD", ""};
};

// The one file-type set of the program.
inline const FileTypes& fileTypes() {
    static const FileTypes types;
    return types;
}

}  // namespace korvanel
