/*
 * Wraps CLI11 for programs made of commands. setUpCommands and addCommand configure the program
 * before parseCommandLine runs. Parsing turns every outcome into a value: nothing when a command
 * was chosen, a HelpRequest with the text to print, or a UsageError with CLI11's message and a
 * usage line. That usage line is for the command being read, or for all commands. The help command
 * is an ordinary subcommand, which commandsOf leaves out of every listing.
 */
#include "cli/command_line_parser.h"

#include <algorithm>

namespace korvanel::cli {
namespace {

constexpr const char* kHelpCommand = "help";

// The commands in the order they were added, without "help".
std::vector<const CLI::App*> commandsOf(const CLI::App& program) {
    // An empty filter returns every command, help included; help is then removed.
    std::vector<const CLI::App*> commands = program.get_subcommands({});
    std::erase_if(commands, [](const CLI::App* c) { return c->get_name() == kHelpCommand; });
    return commands;
}

std::string commandPath(const CLI::App& program, const CLI::App& command) {
    return program.get_name() + " " + command.get_name();
}

// The usage line of the command that was being read, or of every command.
std::string usageFor(const CLI::App& program, const CLI::App* chosen) {
    const CLI::Formatter formatter;
    // With no command known, the usage lines of all commands are joined one after another.
    if (chosen != nullptr) return formatter.make_usage(chosen, commandPath(program, *chosen));
    std::string usage;
    for (const CLI::App* command : commandsOf(program))
        usage += formatter.make_usage(command, commandPath(program, *command));
    return usage;
}

const CLI::App* chosenCommand(const CLI::App& program) {
    const std::vector<CLI::App*> chosen = program.get_subcommands();
    // Only the first chosen command counts, and choosing help is treated like choosing none.
    if (chosen.empty() || chosen.front()->get_name() == kHelpCommand) return nullptr;
    return chosen.front();
}

}  // namespace

void setUpCommands(CLI::App& program) {
    // At most one command; none at all is refused after parsing, where a stray word has
    // already been named as not expected.
    program.require_subcommand(0, 1);
    // With TakeLast, `--x 1 --x 2` keeps 2 instead of being refused.
    program.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    program.add_subcommand(kHelpCommand, "Print this help");
    program.set_version_flag("--version", versionText(program.get_name()),
                             "Print the program's name and version and exit");
}

CLI::App* addCommand(CLI::App& program, const std::string& name, const std::string& summary,
                     const std::string& details) {
    CLI::App* command = program.add_subcommand(name, summary);
    command->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    if (!details.empty()) command->footer(details);
    return command;
}

ParseOutcome parseCommandLine(CLI::App& program, const std::vector<std::string>& arguments) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    // CLI11 signals --version and --help by throwing exceptions derived from ParseError. They are
    // caught first so they are not reported as usage errors. What refuse throws from a callback
    // lands in the last handler.
    try {
        program.parse(reversed);
    } catch (const CLI::CallForVersion& version) {
        return HelpRequest{std::string(version.what()) + "\n"};
    } catch (const CLI::CallForHelp&) {
        const CLI::App* chosen = chosenCommand(program);
        // Help asked for before any command gives the whole program's help; after a command, it
        // gives only that command's help.
        if (chosen == nullptr) return HelpRequest{fullHelp(program)};
        return HelpRequest{chosen->help(program.get_name())};
    } catch (const CLI::ParseError& error) {
        return UsageError{error.what(), usageFor(program, chosenCommand(program))};
    }
    // Reached only when parsing succeeded, so the help command and a missing command are handled
    // here.
    if (program.got_subcommand(kHelpCommand)) return HelpRequest{fullHelp(program)};
    if (program.get_subcommands().empty()) {
        std::string names;
        for (const CLI::App* command : commandsOf(program))
            names += (names.empty() ? "" : ", ") + command->get_name();
        return UsageError{"no command given (" + names + " or help)", usageFor(program, nullptr)};
    }
    return std::nullopt;
}

std::string versionText(const std::string& program) {
    return program + " " + KORVANEL_VERSION;
}

void refuse(const std::string& message) {
    // ValidationError is a CLI11 ParseError, so when it is thrown during parsing it comes back
    // from parseCommandLine as a UsageError.
    throw CLI::ValidationError(message);
}

std::string fullHelp(const CLI::App& program) {
    // The program's own help, even when a command was chosen (help() would give the command's).
    std::string text = program.get_formatter()->make_help(&program, program.get_name(),
                                                          CLI::AppFormatMode::Normal);
    for (const CLI::App* command : commandsOf(program))
        text += "\n" + command->help(program.get_name());
    return text;
}

int reportUsageError(const std::string& program, const UsageError& error, std::ostream& err) {
    err << program << ": " << error.message << "\n"
        << error.usage << "Try '" << program << " --help' for more.\n";
    return kExitUsage;
}

}  // namespace korvanel::cli
