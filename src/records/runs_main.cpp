/*
 * Carries out the korvanel-runs commands against the runs folder. runRuns parses the arguments and
 * then prints help, reports a usage error, or calls list or exportRuns. Both commands take their
 * entries from chosenEntries. runsTable lays the entries out in aligned columns, and exportRuns
 * writes the BIDS folder and then an optional summary CSV. Each path returns a cli exit code.
 */
#include "records/runs_main.h"

#include <algorithm>
#include <variant>

#include "cli/command_line_parser.h"
#include "platform/durable_file.h"
#include "platform/path_text.h"
#include "records/bids_export.h"
#include "records/runs_command_line.h"
#include "records/runs_to_export.h"
#include "records/summary_csv.h"
#include "records/terminal_text.h"

namespace korvanel {
namespace {

constexpr const char* kProgram = "korvanel-runs";

using Row = std::vector<std::string>;

// Characters as a terminal shows them: UTF-8 continuation bytes take no column.
std::size_t columnsOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// " of subject S014", or nothing for every subject.
std::string ofSubject(const std::optional<std::string>& subject) {
    return subject ? " of subject " + *subject : std::string();
}

// The entries to work on: every one in the folder, or the runs of one subject; nothing (and
// the reason on `err`) when the folder cannot be read.
std::optional<std::vector<RunEntry>> chosenEntries(const std::filesystem::path& folder,
                                                   const std::optional<std::string>& subject,
                                                   std::ostream& err) {
    // An empty folder path means no data folder was found; the reason is reported and nothing is
    // listed.
    if (folder.empty()) {
        err << kProgram << ": " << kNoDataFolderReason << "\n";
        return std::nullopt;
    }
    RunListing listing = listRuns(folder);
    if (!listing.folderProblem.empty()) {
        err << kProgram << ": cannot read " << utf8Of(folder) << ": " << listing.folderProblem
            << "\n";
        return std::nullopt;
    }
    // Filtering by subject also drops files that are no run, since runsOfSubject keeps runs only.
    return subject ? runsOfSubject(listing.entries, *subject) : std::move(listing.entries);
}

int cannotWrite(const FileError& failure, std::ostream& err) {
    err << kProgram << ": cannot write " << utf8Of(failure.path) << ": " << failure.reason << "\n";
    return cli::kExitFailed;
}

int list(const ListOptions& options, const std::filesystem::path& folder, std::ostream& out,
         std::ostream& err) {
    const auto entries = chosenEntries(folder, options.subject, err);
    if (!entries) return cli::kExitFailed;
    // An empty result is still success (exit done), just with a "No runs" line.
    if (entries->empty())
        out << "No runs" << ofSubject(options.subject) << " in " << utf8Of(folder) << ".\n";
    else
        out << runsTable(*entries);
    return cli::kExitDone;
}

int exportRuns(const ExportOptions& options, const std::filesystem::path& folder, std::ostream& out,
               std::ostream& err) {
    const auto entries = chosenEntries(folder, options.subject, err);
    if (!entries) return cli::kExitFailed;
    // readRunsToExport separates out the journals in progress. Their names are cleaned for the
    // terminal and reported on success and failure alike.
    const RunsToExport runs = readRunsToExport(*entries);
    std::vector<std::string> inProgressNames;
    for (const std::filesystem::path& file : runs.inProgress)
        inProgressNames.push_back(terminalText(utf8Of(file.filename())));
    const std::string inProgress = inProgressLeftOutText(inProgressNames);
    BidsExport exported =
        bidsExport(runs.journals, KORVANEL_VERSION, {.includeNotValid = options.includeNotValid});
    // With no run to export, nothing is written and the command fails.
    if (exported.runs == 0) {
        err << kProgram << ": nothing to export: no runs" << ofSubject(options.subject) << " in "
            << utf8Of(folder) << "\n"
            << inProgress;
        return cli::kExitFailed;
    }
    // A failed folder write returns before any summary or CSV output.
    if (const auto failure = writeFolder(pathOfUtf8(options.folder), exported.files))
        return cannotWrite(*failure, err);
    // Reasons are cleaned only after writing, so only the printed summary sees the changed text.
    for (std::string& reason : exported.leftOut)
        reason = terminalText(reason);  // journal names and reasons come from the files
    out << exportSummary(exported, pathOfUtf8(options.folder));
    if (!options.csvPath.empty()) {
        // The CSV is written only after the folder succeeded. The count of rows it reports
        // includes runs only, not unreadable files.
        if (const auto failure = replaceFile(pathOfUtf8(options.csvPath), summaryCsv(runs.entries)))
            return cannotWrite(*failure, err);
        const auto rows = std::count_if(runs.entries.begin(), runs.entries.end(),
                                        [](const RunEntry& entry) { return entry.isRun(); });
        out << "Wrote the summary of " << rows << (rows == 1 ? " run" : " runs") << " to "
            << options.csvPath << ".\n";
    }
    out << inProgress;
    return cli::kExitDone;
}

}  // namespace

std::string runsTable(const std::vector<RunEntry>& entries) {
    // The heading row goes first, so column widths also fit the headings.
    std::vector<Row> rows{Row(kRunListColumns.begin(), kRunListColumns.end())};
    for (const RunEntry& entry : entries) {
        Row row;
        for (const std::string& text : runListTexts(entry))
            row.push_back(terminalText(text));  // what a journal says is shown as text
        rows.push_back(std::move(row));
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], columnsOf(row[i]));
    }
    std::string text;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Each column but the last is padded to its width plus two blanks. With a width of 7,
            // "ended" gets 7 − 5 + 2 = 4 blanks.
            if (i + 1 < row.size()) line.append(widths[i] - columnsOf(row[i]) + 2, ' ');
        }
        text += line + "\n";
    }
    return text;
}

int runRuns(const std::vector<std::string>& arguments, const std::filesystem::path& runsFolder,
            std::ostream& out, std::ostream& err) {
    // Help and usage errors are handled before either command. Anything not help, usage error or
    // list is export, so get cannot throw.
    const RunsCommand command = parseRunsArguments(arguments);
    if (const auto* help = std::get_if<cli::HelpRequest>(&command)) {
        out << help->text;
        return cli::kExitDone;
    }
    if (const auto* usage = std::get_if<cli::UsageError>(&command))
        return cli::reportUsageError(kProgram, *usage, err);
    if (const auto* options = std::get_if<ListOptions>(&command))
        return list(*options, runsFolder, out, err);
    return exportRuns(std::get<ExportOptions>(command), runsFolder, out, err);
}

}  // namespace korvanel
