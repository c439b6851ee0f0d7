#pragma once

// The interrupted runs the operator declined to continue, or that could not be continued, are
// never offered again: their journals are listed in Korvanel's settings file (the one that
// keeps the subject and session details), key "passed over" of [continuation].

#include <filesystem>
#include <vector>

namespace korvanel {

// The journals listed in `settingsFile`; none when it is missing or unreadable.
std::vector<std::filesystem::path> passedOverJournals(const std::filesystem::path& settingsFile);

// Adds `journal` to the list. A list that cannot be saved only means the run is offered once
// more at the next start, so a failure is not told.
void passOverJournal(const std::filesystem::path& settingsFile,
                     const std::filesystem::path& journal);

}  // namespace korvanel
