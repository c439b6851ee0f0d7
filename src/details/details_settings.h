#pragma once

// The subject and session details are remembered across runs and restarts in Korvanel's own
// settings file, apart from PREFS (whose thirteen fields stay as they are): an INI file read
// and written with QSettings, ~/.config/korvanel/korvanel.conf on Linux, one key per detail
// under [details], named as in the journal ("subject", "muscle", ...), and beside them the day
// the operator last confirmed them ("confirmed", "2026-12-13").

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "journal/run_details.h"
#include "run/details_confirmation.h"
#include "settings/settings_file.h"

namespace korvanel {

// The settings file in the platform's per-user configuration folder.
std::filesystem::path defaultSettingsFile();

// The same as the operator's message at start-up, naming the path and the reason and saying
// that Korvanel goes on with empty details.
std::optional<std::string> settingsFileProblem(const std::filesystem::path& file);

// The details the file holds, each cut to the characters it may hold; missing keys (or a
// missing file, or one refused by settingsFileProblem) are empty details.
RunDetails readRunDetails(const std::filesystem::path& file);

// Writes the details into the file (its folder is created when missing). Nothing when they are
// saved; otherwise the message for the operator, naming the file.
std::optional<std::string> writeRunDetails(const std::filesystem::path& file,
                                           const RunDetails& details);

// The day the details were last entered or confirmed; nothing when the file does not say (or
// says something that is no day).
std::optional<CalendarDay> readDetailsConfirmed(const std::filesystem::path& file);

// Remembers `day` as the day the details were last confirmed. Nothing when it is saved;
// otherwise the message for the operator, naming the file.
std::optional<std::string> writeDetailsConfirmed(const std::filesystem::path& file,
                                                 const CalendarDay& day);

}  // namespace korvanel
