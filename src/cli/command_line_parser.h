#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace korvanel::cli {

// The exit status of the command-line programs.
inline constexpr int kExitDone = 0;    // also after --help
inline constexpr int kExitFailed = 1;  // a file could not be read or written
inline constexpr int kExitUsage = 2;   // bad arguments

// --help, -h, --version or the command "help": the text to print.
struct HelpRequest {
    std::string text;
};

// Arguments that cannot be used: what is wrong (naming the option) and the usage to show.
struct UsageError {
    std::string message;
    std::string usage;
};

using ParseOutcome = std::optional<std::variant<HelpRequest, UsageError>>;

// Sets up a program made of commands (`korvanel-sim replay`, `korvanel-runs list`): exactly
// one command, "help" as a command of its own, --version (the program's name and version),
// options as "--name value" or "--name=value", and the last of a repeated option counts.
void setUpCommands(CLI::App& program);

// Adds a command: `summary` is its line in the program's list of commands and opens its help,
// `details` ends its help.
CLI::App* addCommand(CLI::App& program, const std::string& name, const std::string& summary,
                     const std::string& details = {});

// Parses the arguments after the program name. Nothing when they are usable, else the help
// asked for or what is wrong; it never throws.
ParseOutcome parseCommandLine(CLI::App& program, const std::vector<std::string>& arguments);

// For option callbacks and the checks after parsing: refuses the arguments with a message
// that says what is wrong.
[[noreturn]] void refuse(const std::string& message);

// "korvanel-sim 1.0.0": the program's name and the version it was built as.
std::string versionText(const std::string& program);

// The help of the whole program: its own, then every command's.
std::string fullHelp(const CLI::App& program);

// Tells what is wrong with the arguments, the usage, and where to find more; gives kExitUsage.
int reportUsageError(const std::string& program, const UsageError& error, std::ostream& err);

}  // namespace korvanel::cli
