#include "sim/sim_main.h"

#include <exception>
#include <variant>

#include "files/durable_file.h"
#include "sim/command_line.h"
#include "sim/replay.h"
#include "sim/simulate.h"
#include "sim/table_output.h"

namespace korvanel::sim {
namespace {

// Replaces the file whole, or leaves it as it was and says which file and why.
bool writeFile(const std::string& path, const std::string& text, std::ostream& err) {
    if (const auto failure = replaceFile(path, text)) {
        err << "korvanel-sim: cannot write " << path << ": " << failure->reason << "\n";
        return false;
    }
    return true;
}

int runSimulate(const SimulateOptions& options, std::ostream& out, std::ostream& err) {
    const SimulationTable table = simulate(options);
    printTable(table, out);
    bool written = true;
    if (!options.csvPath.empty())
        written = writeFile(options.csvPath, csvText(table), err) && written;
    if (!options.svgPath.empty())
        written = writeFile(options.svgPath, svgText(table), err) && written;
    return written ? kExitDone : kExitFileError;
}

}  // namespace

int runSim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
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
        return runSimulate(std::get<SimulateOptions>(command), out, err);
    } catch (const std::exception& failure) {
        err << "korvanel-sim: " << failure.what() << "\n";
        return kExitFileError;
    }
}

}  // namespace korvanel::sim
