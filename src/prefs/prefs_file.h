#pragma once

// Reading and writing the file "PREFS", without widgets, through the program's one way of
// reading and writing files (platform/durable_file.h): a save replaces the file whole or leaves it
// as it was, a symbolic link named PREFS is written through to its file, and only a small
// regular file is read (a FIFO, a device or an endless file is refused at once). Every
// operation makes one attempt and says plainly what failed; none of them loops, none of them
// shows anything.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "prefs/prefs_codec.h"

namespace korvanel {

inline constexpr std::string_view kPrefsFileName = "PREFS";

// "PREFS" in the working folder, as a full path. When the working folder cannot be named (it
// was removed), the bare name, which still resolves against it.
std::filesystem::path prefsFilePath();

// The most a PREFS file can hold: thirteen short fields are under a hundred bytes, and a file
// edited by hand may carry some text after them. Anything larger is no preferences file.
inline constexpr std::size_t kPrefsMaxBytes = 4096;

// The operator's messages, naming the file by its full path and the reason.
std::string prefsReadFailureMessage(const std::filesystem::path& file, std::string_view reason);
std::string prefsSaveFailureMessage(const std::filesystem::path& file, std::string_view reason);

// One reading of the preferences from `file`, with the message to show when it failed.
struct PrefsLoad {
    enum class Status {
        missing,      // no file: nothing to report, the caller creates one
        failed,       // the file is there but cannot be read: show `message`
        noSignature,  // not a preferences file: change nothing, say nothing
        read,         // `values` hold the file's values
    };
    Status status = Status::missing;
    PrefsValues values;
    std::string message;
};
PrefsLoad loadPrefs(const std::filesystem::path& file);

// Writes `values` to `file`; nothing on success, else the message to show.
std::optional<std::string> savePrefs(const std::filesystem::path& file, const PrefsValues& values);

}  // namespace korvanel
