/*
 * Dispatches each korvanel-sim command to its action and turns the outcome into an exit code.
 * runSim parses the arguments, then checks help, usage error, replay, merge, accuracy table and
 * plan in turn, and treats any other command as a simulation. A simulation with a shard count
 * writes that shard's results file; otherwise it tabulates, prints and writes the files asked for.
 * A std::exception thrown while running a command becomes a message on err and kExitFileError.
 */
#include "sim/sim_main.h"

#include <exception>
#include <variant>

#include "format/number_text.h"
#include "platform/durable_file.h"
#include "platform/path_text.h"
#include "run/population_accuracy.h"
#include "sim/accuracy_table.h"
#include "sim/command_line.h"
#include "sim/replay.h"
#include "sim/shard_results.h"
#include "sim/simulate.h"
#include "sim/table_output.h"

namespace korvanel::sim {
namespace {

std::string joinedArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        // Words are joined with single spaces and nothing is quoted, so a word that contains a
        // space reads back as two.
        if (!text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

// Replaces the file whole, or leaves it as it was and says which file and why.
bool writeFile(const std::string& path, const std::string& text, std::ostream& err) {
    // replaceFile's result is empty on success; otherwise it holds the failure with its reason.
    if (const auto failure = replaceFile(pathOfUtf8(path), text)) {
        err << "korvanel-sim: cannot write " << path << ": " << failure->reason << "\n";
        return false;
    }
    return true;
}

// Prints the tables and writes the files asked for; 1 when a file could not be written.
int report(const SimulationTable& table, const std::string& csvPath, const std::string& svgPath,
           const std::string& subjectsCsvPath, std::ostream& out, std::ostream& err) {
    printTable(table, out);
    bool written = true;
    // The call comes before && written, so every file is still attempted after one fails, and any
    // single failure keeps written false.
    if (!csvPath.empty()) written = writeFile(csvPath, csvText(table), err) && written;
    if (!svgPath.empty()) written = writeFile(svgPath, svgText(table), err) && written;
    if (!subjectsCsvPath.empty())
        written = writeFile(subjectsCsvPath, subjectsCsvText(table), err) && written;
    return written ? kExitDone : kExitFileError;
}

int runSimulate(const SimulateOptions& options, std::ostream& out, std::ostream& err) {
    // A shard count above 0 marks a shard run: only that shard's subjects are simulated and
    // written, and no tables are printed.
    if (options.shardCount > 0) {
        const std::vector<SubjectOutcome> outcomes = simulateSubjects(options);
        if (!writeFile(options.resultsPath, shardResultsText(options, outcomes), err))
            return kExitFileError;
        out << "korvanel-sim simulate: shard " << options.shardIndex << " of " << options.shardCount
            << ", " << outcomes.size() << " subjects, results in " << options.resultsPath << "\n";
        return kExitDone;
    }
    return report(simulate(options), options.csvPath, options.svgPath, options.subjectsCsvPath, out,
                  err);
}

int runMerge(const MergeOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<ResultsFile> files;
    for (const std::string& path : options.files) {
        // Each file is read whole, up to kMaxResultsBytes. A missing or unreadable file stops the
        // merge before any file is parsed.
        SmallFile file = readSmallFile(pathOfUtf8(path), kMaxResultsBytes);
        if (file.status == SmallFile::Status::missing) {
            err << "korvanel-sim: cannot read " << path << ": No such file or directory\n";
            return kExitFileError;
        }
        if (file.status == SmallFile::Status::failed) {
            err << "korvanel-sim: cannot read " << path << ": " << file.error.reason << "\n";
            return kExitFileError;
        }
        files.push_back({path, std::move(file.bytes)});
    }
    std::variant<MergedRun, std::string> merged = mergeShards(files);
    // merged holds its own outcomes, so the bytes read can be freed before tabulating.
    files.clear();
    if (const auto* problem = std::get_if<std::string>(&merged)) {
        err << "korvanel-sim: cannot merge: " << *problem << "\n";
        return kExitFileError;
    }
    const MergedRun& run = std::get<MergedRun>(merged);
    // A merged run goes through the same report as a single run, so its tables and files take the
    // same form.
    return report(tabulate(run.options, run.outcomes), options.csvPath, options.svgPath,
                  options.subjectsCsvPath, out, err);
}

int runAccuracyTable(const AccuracyTableOptions& options, std::ostream& out, std::ostream& err) {
    const std::string text = accuracyTableText(simulateAccuracyTable(options.simulation));
    // With no output path the table goes to out and no file is written.
    if (options.outputPath.empty()) {
        out << text;
        return kExitDone;
    }
    return writeFile(options.outputPath, text, err) ? kExitDone : kExitFileError;
}

int runPlan(const PlanOptions& options, std::ostream& out) {
    const AccuracyTarget target{options.within, options.share};
    // With fresh set, the table comes from a new simulation with those settings, and its arguments
    // are printed so the run can be repeated; otherwise the shipped table is used.
    if (options.fresh) {
        const AccuracyTable table = simulateAccuracyTable(*options.fresh);
        printPlan(table, target,
                  "From a fresh simulation: korvanel-sim simulate " +
                      joinedArguments(settingsArguments(*options.fresh)),
                  out);
        return kExitDone;
    }
    const AccuracyTable& table = shippedAccuracyTable();
    printPlan(table, target,
              "From the shipped table (" + table.command +
                  "): the statistical MEP model's population, " + std::to_string(table.subjects) +
                  " subjects; methods 3 and 4 from a raw estimate with an SD of " +
                  numberText(table.rawErrorPercent) + " % of the threshold",
              out);
    return kExitDone;
}

}  // namespace

int runSim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // parseArguments runs before the try, so only exceptions from running the command are turned
    // into a message below.
    const Command command = parseArguments(arguments);
    try {
        if (const auto* help = std::get_if<HelpRequest>(&command)) {
            out << help->text;
            return kExitDone;
        }
        if (const auto* usage = std::get_if<UsageError>(&command))
            return cli::reportUsageError("korvanel-sim", *usage, err);
        if (const auto* replayOptions = std::get_if<ReplayOptions>(&command)) {
            printReplay(replay(*replayOptions), out);
            return kExitDone;
        }
        if (const auto* mergeOptions = std::get_if<MergeOptions>(&command))
            return runMerge(*mergeOptions, out, err);
        if (const auto* tableOptions = std::get_if<AccuracyTableOptions>(&command))
            return runAccuracyTable(*tableOptions, out, err);
        if (const auto* planOptions = std::get_if<PlanOptions>(&command))
            return runPlan(*planOptions, out);
        // Every other alternative has been handled above, so the command left here is taken as
        // SimulateOptions.
        return runSimulate(std::get<SimulateOptions>(command), out, err);
    } catch (const std::exception& failure) {
        err << "korvanel-sim: " << failure.what() << "\n";
        return kExitFileError;
    }
}

}  // namespace korvanel::sim
