#pragma once

// Reading and writing the file "PREFS", without widgets. Every operation makes one attempt and
// says plainly what failed; none of them loops, none of them shows anything.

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

struct PrefsFileText {
    enum class Status { missing, unreadable, read };
    Status status = Status::missing;
    std::string text;    // the whole file, when read
    std::string reason;  // why it could not be read ("Is a directory", "Permission denied")
};

// Reads the whole file. Missing means there is no file of that name at all; anything that is
// there but cannot be read (a folder named PREFS, no permission) is unreadable.
PrefsFileText readPrefsFile(const std::filesystem::path& file);

struct PrefsFileWrite {
    bool saved = false;
    std::string reason;  // why not, when not saved
};

// Replaces the file with `text` atomically: the text goes into a new file in the same folder,
// is flushed to the disk, and only then renamed over the file. If any step fails the temporary
// file is removed, an existing file keeps its old content, and the result says why.
PrefsFileWrite writePrefsFile(const std::filesystem::path& file, std::string_view text);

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
