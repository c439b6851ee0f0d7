#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "records/run_listing.h"

namespace korvanel {

// The whole of korvanel-runs: reads the arguments after the program name, lists or exports the
// journals in `runsFolder`, writes results to `out` and messages to `err`, and returns the
// exit status (cli::kExitDone, kExitFailed or kExitUsage).
int runRuns(const std::vector<std::string>& arguments, const std::filesystem::path& runsFolder,
            std::ostream& out, std::ostream& err);

// The list as korvanel-runs prints it: a line of column names, then a line per entry in its
// order, columns aligned; what the journals say is shown through terminalText.
std::string runsTable(const std::vector<RunEntry>& entries);

}  // namespace korvanel
