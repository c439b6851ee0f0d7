#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line_parser.h"

namespace korvanel::sim {

using cli::kExitDone;
inline constexpr int kExitFileError = cli::kExitFailed;
using cli::kExitUsage;

// The whole program: reads the arguments after the program name, runs the command, writes
// its results to `out` and messages to `err`, and returns the exit status: 0 done (also for
// --help), 1 a file could not be written or the run failed, 2 bad arguments (with the usage
// on `err`).
int runSim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace korvanel::sim
