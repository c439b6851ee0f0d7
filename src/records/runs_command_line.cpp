/*
 * Defines the korvanel-runs command line with CLI11: a list command and an export command, each
 * with its options. Values are written straight into ListOptions or ExportOptions through each
 * callbacks. The parse result picks which of the two, or a help request or usage error, becomes
 * the RunsCommand.
 */
#include "records/runs_command_line.h"

namespace korvanel {
namespace {

constexpr const char* kProgramDescription =
    "korvanel-runs lists the runs Korvanel has recorded and exports them, as the run\n"
    "browser does, for backups and scripts. The runs are the journals in\n"
    "$XDG_DATA_HOME/korvanel/runs (else ~/.local/share/korvanel/runs).\n";

constexpr const char* kExitStatus =
    "Exit status: 0 done, 1 the runs could not be read or the export not written,\n"
    "2 bad arguments.";

constexpr const char* kListDetails =
    "One line per journal, newest first: start, subject, session, muscle, muscle\n"
    "state (rest or active), method, answers, final MT estimate and its interval (in\n"
    "% of stimulator output), how the run ended, its marks and the file. A file that\n"
    "cannot be read says why.";

constexpr const char* kExportDetails =
    "Writes the runs as a BIDS dataset into the folder DIR, which must not exist yet\n"
    "or be empty: dataset_description.json, README, participants.tsv and, per run,\n"
    "the table of its pulses with a sidecar giving its details and threshold under\n"
    "sub-<label>/ses-<label>/beh/. The folder is written whole or not at all. Runs\n"
    "without a subject identifier are the participant \"unknown\"; the export says\n"
    "how many there were. A run in progress (a Korvanel is writing its journal) is\n"
    "left out of the dataset and the summary alike, and the export names it.";

const char* const kSubjectHelp = "only the runs of this subject identifier, exactly as given";

// An empty value is handed to cli::refuse with "needs a value" and is never stored.
std::string nonEmpty(const std::string& text) {
    if (text.empty()) cli::refuse("needs a value");
    return text;
}

// The callback stores the value in the caller's optional, which must outlive the parse.
void addSubject(CLI::App& command, std::optional<std::string>& subject) {
    command.add_option("--subject", kSubjectHelp)
        ->type_name("S")
        ->each([&subject](const std::string& text) { subject = nonEmpty(text); });
}

}  // namespace

RunsCommand parseRunsArguments(const std::vector<std::string>& arguments) {
    CLI::App program(kProgramDescription, "korvanel-runs");
    program.footer(kExitStatus);
    cli::setUpCommands(program);

    ListOptions list;
    CLI::App* listCommand =
        cli::addCommand(program, "list", "List the recorded runs", kListDetails);
    addSubject(*listCommand, list.subject);

    ExportOptions exported;
    CLI::App* exportCommand = cli::addCommand(
        program, "export", "Export runs as a BIDS dataset and a summary table", kExportDetails);
    // --to is required and cannot be empty, so a parsed export always has a folder.
    exportCommand->add_option("--to", "the folder to export into")
        ->type_name("DIR")
        ->required()
        ->each([&exported](const std::string& text) { exported.folder = nonEmpty(text); });
    addSubject(*exportCommand, exported.subject);
    // csvPath stays empty when --csv is absent, which means no summary table.
    exportCommand->add_option("--csv", "also write the summary table, one row per run")
        ->type_name("FILE")
        ->each([&exported](const std::string& text) { exported.csvPath = nonEmpty(text); });
    exportCommand->add_flag("--include-not-valid", exported.includeNotValid,
                            "also export the runs marked not valid (left out otherwise)");

    // A returned outcome ends the parse early. Each alternative it holds is converted into the
    // matching RunsCommand alternative.
    if (auto outcome = cli::parseCommandLine(program, arguments))
        return std::visit([](auto&& o) -> RunsCommand { return o; }, std::move(*outcome));
    // Without an early outcome, the list command yields list and any other result is taken as
    // export.
    if (program.got_subcommand(listCommand)) return list;
    return exported;
}

}  // namespace korvanel
