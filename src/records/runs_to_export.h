#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "records/bids_export.h"
#include "records/run_listing.h"

namespace korvanel {

// The runs an export takes, read once for both exports (the BIDS dataset and the summary
// table), so that the two say the same of every run. A run in progress, whose journal a
// Korvanel holds locked for writing when it is read (checked before and after the reading, so
// that a run that starts or goes on meanwhile is caught too), is left out of both: what its
// journal holds is half a run, and exported it would pass for one the program stopped during.
// Its journal is read once the run has ended (START, Reset or Quit).
struct RunsToExport {
    std::vector<JournalFile> journals;  // every chosen file but the runs in progress, read now
    std::vector<RunEntry> entries;      // the same files, as the summary takes them
    std::vector<std::filesystem::path> inProgress;  // the runs left out, in the order chosen
};

// Reads the chosen files of the list (runs or not) with their marks, now.
RunsToExport readRunsToExport(const std::vector<RunEntry>& chosen);

// What the operator is told of the runs in progress left out: how many, why, and their file
// names as given (made safe for where the text goes), one a line ("Left out 1 run in progress
// (...):\n  S020_2027-03-04_091000.csv\n"); empty when none was.
std::string inProgressLeftOutText(const std::vector<std::string>& fileNames);

}  // namespace korvanel
