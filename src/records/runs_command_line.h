#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line_parser.h"

namespace korvanel {

// `korvanel-runs list [--subject S]`
struct ListOptions {
    std::optional<std::string> subject;
};

// `korvanel-runs export --to DIR [--subject S] [--csv FILE] [--include-not-valid]`
struct ExportOptions {
    std::string folder;
    std::optional<std::string> subject;
    std::string csvPath;  // empty: no summary table
    bool includeNotValid = false;
};

using RunsCommand = std::variant<cli::HelpRequest, ListOptions, ExportOptions, cli::UsageError>;

// Reads the arguments after the program name; anything it cannot use is a UsageError that says
// why. It never throws.
RunsCommand parseRunsArguments(const std::vector<std::string>& arguments);

}  // namespace korvanel
