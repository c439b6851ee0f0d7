#pragma once

// The interrupted runs the operator declined to continue, or that could not be continued, are
// never offered again: their journals are listed in Korvanel's settings file (the one that
// keeps the subject and session details), key "passed over" of [continuation].

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvanel {

// The journals listed in `settingsFile`; none when it is missing, unreadable or refused
// (settingsFileProblem).
std::vector<std::filesystem::path> passedOverJournals(const std::filesystem::path& settingsFile);

// Adds `journal` to the list. Nothing when it is saved; otherwise the operator's message,
// naming the settings file and saying that the run will be offered again at the next start.
std::optional<std::string> passOverJournal(const std::filesystem::path& settingsFile,
                                           const std::filesystem::path& journal);

}  // namespace korvanel
