/*
 * Connects the codec to the file system. It works out the PREFS path, reads the file through
 * readSmallFile with a size cap, and turns the outcome into a PrefsLoad. Saving replaces the file
 * with the written text. Failures become operator messages naming the path and the reason the file
 * layer reports.
 */
#include "prefs/prefs_file.h"

#include <string>
#include <system_error>

#include "platform/durable_file.h"
#include "platform/path_text.h"

namespace korvanel {

namespace fs = std::filesystem;

fs::path prefsFilePath() {
    // The error_code form of current_path reports failure instead of throwing; on failure the bare
    // file name is returned.
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (error) return fs::path(kPrefsFileName);
    return folder / kPrefsFileName;
}

std::string prefsReadFailureMessage(const fs::path& file, std::string_view reason) {
    return "The preferences could not be read from the file \"" + utf8Of(file) + "\".\n\n" +
           "Reason: " + std::string(reason) + ".\n\n" +
           "The program keeps running with the settings it has now.";
}

std::string prefsSaveFailureMessage(const fs::path& file, std::string_view reason) {
    return "The preferences could not be saved to the file \"" + utf8Of(file) + "\".\n\n" +
           "Reason: " + std::string(reason) + ".\n\n" +
           "The program keeps running with the settings in use now, but they will not be "
           "there when it starts again.";
}

PrefsLoad loadPrefs(const fs::path& file) {
    PrefsLoad load;
    // Reading is capped at kPrefsMaxBytes, so a larger file comes back from the file layer as
    // failed rather than as bytes.
    const SmallFile read = readSmallFile(file, kPrefsMaxBytes);
    switch (read.status) {
        case SmallFile::Status::missing: load.status = PrefsLoad::Status::missing; break;
        case SmallFile::Status::failed:
            load.status = PrefsLoad::Status::failed;
            load.message = prefsReadFailureMessage(file, read.error.reason);
            break;
        case SmallFile::Status::read:
            // A readable file whose field 1 is not the signature becomes noSignature and carries
            // no message, so the caller shows nothing and changes nothing.
            if (const auto values = readPrefsText(read.bytes)) {
                load.status = PrefsLoad::Status::read;
                load.values = *values;
            } else {
                load.status = PrefsLoad::Status::noSignature;
            }
            break;
    }
    return load;
}

std::optional<std::string> savePrefs(const fs::path& file, const PrefsValues& values) {
    // The whole text is built before replaceFile runs. A returned failure becomes the message; no
    // failure means the file was replaced.
    if (const auto failure = replaceFile(file, writePrefsText(values)))
        return prefsSaveFailureMessage(file, failure->reason);
    return std::nullopt;
}

}  // namespace korvanel
