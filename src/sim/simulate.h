#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/pest_run.h"
#include "sim/command_line.h"
#include "sim/mep_model.h"
#include "sim/random_stream.h"

namespace korvanel::sim {

// A virtual subject: what the simulator knows and the operator does not.
struct Subject {
    double threshold = 50;    // true motor threshold, % of stimulator output
    double spread = 7;        // true relative spread, % of the threshold (our own subjects)
    double rawEstimate = 50;  // what the operator types for methods 3 and 4
    // The model population only: the subject's parameters, its start output for the
    // literature's method and how many candidates were drawn to accept it.
    std::optional<mep::Parameters> model = std::nullopt;
    double startOutput = 0;
    int candidates = 1;
};

// Subject `index` of the population, from its own stream.
Subject drawSubject(const SimulateOptions& options, std::uint64_t index);

// The operator's key for a pulse at `output`: 1 MEP, 0 none. Our own subject gives an MEP with
// probability Phi((output - x) / sigma), sigma = x * spread / 100 (one draw), a model subject
// when the pulse's amplitude reaches 50 uV (five draws); then the operator misses it or sees a
// false one at the options' rates (one draw).
int answerPulse(const Subject& subject, double output, const SimulateOptions& options,
                RandomStream& stream);

// One run of `method` on the subject through the run procedure, `steps` responses long.
struct RunTrace {
    std::vector<double> estimates;    // after each step
    std::vector<Interval> intervals;  // shown with each step
    std::array<int, 3> stageSteps{};  // the step whose bell first rang each stage, 0 if none
};
RunTrace traceRun(PestRun& run, int method, const Subject& subject, int steps,
                  const SimulateOptions& options, RandomStream& stream);

// The relative-frequency baseline on the subject (as described in the help text).
struct BaselineTrace {
    double estimate = 0;
    int pulses = 0;
};
BaselineTrace traceBaseline(const Subject& subject, const SimulateOptions& options,
                            RandomStream& stream);

// The literature's maximum-likelihood method on a model subject: the estimate after each of
// `pulses` pulses, the first at the subject's start output.
std::vector<double> traceLiteratureMl(const Subject& subject, int pulses,
                                      const SimulateOptions& options, RandomStream& stream);

// |estimate - threshold| in % of the threshold, and the same with its sign.
double errorPercent(double estimate, double threshold);
double signedErrorPercent(double estimate, double threshold);

// Order statistics: the middle value (mean of the two middle ones for an even count), and
// the value at rank ceil(share * N) (nearest rank). Empty input gives 0.
double medianOf(std::vector<double> values);
double nearestRankOf(std::vector<double> values, double share);
// Both from one selection, `values` left reordered: medianOf(values) and
// nearestRankOf(values, share).
struct MedianAndRank {
    double median = 0;
    double atRank = 0;
};
MedianAndRank medianAndRankOf(std::vector<double>& values, double share);

// What a simulation keeps of one subject: everything the tables are made of. A shard's
// results file holds exactly this for each of its subjects.
struct SubjectOutcome {
    double threshold = 0;
    double startOutput = 0;  // the model population only, else 0
    int candidates = 1;
    // Per series (the chosen methods in order, then the literature's on the model
    // population) the signed error in % after each step.
    std::vector<std::vector<double>> errors;
    // Per chosen method: whether the interval shown at each step held the true threshold, and
    // the steps at which the stage bells first rang (0: never).
    std::vector<std::vector<unsigned char>> covered;
    std::vector<std::array<int, 3>> stageSteps;
    double baselineError = 0;  // signed, % of the threshold
    int baselinePulses = 0;
};

// The series a simulation reports, in order, with the steps each runs.
struct Series {
    int method = 0;  // 1..4; 0 for the literature's method
    int steps = 0;
};
std::vector<Series> seriesOf(const SimulateOptions& options);
inline constexpr const char* kLiteratureName = "literature-ml";

// The outcomes of the subjects options.shardIndex + k * options.shardCount (all subjects when
// shardCount is 0), in that order, in parallel on options.threads threads (0: one per
// processor); each outcome depends on the seed and the subject alone.
std::vector<SubjectOutcome> simulateSubjects(const SimulateOptions& options);

struct StepRow {
    int step = 0;
    double medianError = 0;  // of |error|, % of the true threshold
    double p90Error = 0;
    double within5 = 0;            // share of subjects with |error| <= 5 %
    double coverage = 0;           // share whose interval at this step contains the true threshold
    int stage = 0;                 // the highest progress stage reached at this step
    double medianSignedError = 0;  // the bias
};

struct MethodTable {
    int method = 0;  // 0: the literature's method (no interval, no stages)
    std::array<int, 3> stageSteps{};
    std::vector<StepRow> rows;  // steps 1..S
};

struct BaselineRow {
    double medianError = 0;
    double p90Error = 0;
    double within5 = 0;
    double meanPulses = 0;
    double medianPulses = 0;
    double p90Pulses = 0;
    double medianSignedError = 0;
};

// The true thresholds of the population: 5th, 25th, 50th, 75th and 95th percentiles, and how
// many candidates the model drew for the subjects.
struct PopulationRow {
    std::array<double, 5> thresholdPercentiles{};
    long long candidates = 0;
    double acceptance = 1;
};
inline constexpr std::array<double, 5> kThresholdShares = {0.05, 0.25, 0.5, 0.75, 0.95};

struct SimulationTable {
    SimulateOptions options;
    std::vector<MethodTable> methods;  // the chosen methods, then the literature's
    BaselineRow baseline;
    PopulationRow population;
    std::vector<double> thresholds;  // per subject
    std::vector<double> startOutputs;
};

// The tables of a whole population from its subjects' outcomes (subject 0 first).
SimulationTable tabulate(const SimulateOptions& options,
                         const std::vector<SubjectOutcome>& outcomes);

// Runs every chosen method and the baseline on options.subjects subjects: tabulate of
// simulateSubjects. The result does not depend on the thread count.
SimulationTable simulate(const SimulateOptions& options);

}  // namespace korvanel::sim
