#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line_parser.h"
#include "engine/methods.h"

namespace korvanel::sim {

// `korvanel-sim replay --method M [--mt V | --cancel] ANSWERS`
struct ReplayOptions {
    int method = 0;
    std::optional<double> motorThreshold;  // methods 3 and 4: the typed raw estimate ...
    bool cancel = false;                   // ... or the dialog cancelled
    std::vector<int> answers;              // 1 MEP, 0 no MEP, in order
    // The seed outputs as a journal recorded them; when set, they replace those of the
    // method (and of --mt or --cancel).
    std::optional<SeedRange> seeds;
};

// Where the virtual subjects come from: our own subjects (a cumulative Gaussian whose
// threshold is drawn normal or uniform) or the published statistical MEP model.
struct Population {
    enum class Shape { Normal, Uniform, MepModel };
    Shape shape = Shape::Normal;
    double mean = 50;  // percent of stimulator output
    double sd = 10;
    double lowest = 20;  // normal draws are clipped to lowest..highest; uniform ones lie in it
    double highest = 90;
};

// `korvanel-sim simulate [options]`
struct SimulateOptions {
    std::vector<int> methods = everyMethod();
    int subjects = 1000;
    int steps = 50;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: one per processor
    Population population;
    double spreadLow = 7;  // the subjects' true relative spread, uniform in low..high
    double spreadHigh = 7;
    double missRate = 0;          // an MEP recorded as none
    double falseMepRate = 0;      // no MEP recorded as one
    double rawErrorPercent = 10;  // SD of the raw estimate (methods 3, 4), % of the threshold
    double rfStartPercent = 20;   // the baseline starts this far above the true threshold
    std::string csvPath;
    std::string svgPath;
    std::string subjectsCsvPath;  // one row per subject: threshold and start output
    // --shard K/N: compute subjects K, K + N, K + 2N, ... only and write their results to
    // resultsPath; shardCount 0 runs the whole population.
    int shardIndex = 0;
    int shardCount = 0;
    std::string resultsPath;
};

// `korvanel-sim merge [--csv FILE] [--svg FILE] [--subjects-csv FILE] FILES...`
struct MergeOptions {
    std::vector<std::string> files;
    std::string csvPath;
    std::string svgPath;
    std::string subjectsCsvPath;
};

// `korvanel-sim accuracy-table [--subjects N] [--seed N] [--threads T] [--raw-error P]
// [--output FILE]`: the population accuracy table the program ships, made again.
struct AccuracyTableOptions {
    SimulateOptions simulation;  // starts from accuracyTableOptions()
    std::string outputPath;      // empty: the table goes to the standard output
};

// `korvanel-sim plan [--within P] [--share S] [simulation options]`: the answers each method
// needs for a target, from the shipped table, or from a fresh simulation when any option that
// changes a simulation is given.
struct PlanOptions {
    double within = 5;
    double share = 0.9;
    std::optional<SimulateOptions> fresh;
};

using cli::HelpRequest;
using cli::UsageError;

using Command = std::variant<HelpRequest, ReplayOptions, SimulateOptions, MergeOptions,
                             AccuracyTableOptions, PlanOptions, UsageError>;

inline constexpr int kMaxSubjects = 200000;
inline constexpr int kMaxThreads = 64;
inline constexpr int kMaxShards = 10000;
// The literature's method on the model population runs up to this many pulses; our methods
// stop where a run is full.
inline constexpr int kMaxModelSteps = 200;

// The settings of a simulation as `simulate` arguments that give it again: every setting that
// changes a result, none that only says where results go (files, threads, shard).
std::vector<std::string> settingsArguments(const SimulateOptions& options);

// Reads the arguments after the program name. Anything it cannot use is a UsageError that
// says why; it never throws.
Command parseArguments(const std::vector<std::string>& arguments);

}  // namespace korvanel::sim
