#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "run/pest_run.h"
#include "sim/command_line.h"

namespace korvanel::sim {

// A virtual subject: what the simulator knows and the operator does not.
struct Subject {
    double threshold = 50;    // true motor threshold, % of stimulator output
    double spread = 7;        // true relative spread, % of the threshold
    double rawEstimate = 50;  // what the operator types for methods 3 and 4
};

// Subject `index` of the population, from its own stream.
Subject drawSubject(const SimulateOptions& options, std::uint64_t index);

// The operator's key for a pulse at `output` (a whole percent): 1 MEP, 0 none. The subject
// gives an MEP with probability Phi((output - x) / sigma), sigma = x * spread / 100; then the
// operator misses it or sees a false one at the options' rates. Two draws every time.
int answerPulse(const Subject& subject, double output, const SimulateOptions& options,
                std::mt19937_64& stream);

// One run of `method` on the subject through the run procedure, `steps` responses long.
struct RunTrace {
    std::vector<double> estimates;    // after each step
    std::vector<Interval> intervals;  // shown with each step
    std::array<int, 3> stageSteps{};  // the step whose bell first rang each stage, 0 if none
};
RunTrace traceRun(PestRun& run, int method, const Subject& subject, int steps,
                  const SimulateOptions& options, std::mt19937_64& stream);

// The relative-frequency baseline on the subject (as described in the help text).
struct BaselineTrace {
    double estimate = 0;
    int pulses = 0;
};
BaselineTrace traceBaseline(const Subject& subject, const SimulateOptions& options,
                            std::mt19937_64& stream);

// |estimate - threshold| in % of the threshold.
double errorPercent(double estimate, double threshold);

// Order statistics: the middle value (mean of the two middle ones for an even count), and
// the value at rank ceil(share * N) (nearest rank). Empty input gives 0.
double medianOf(std::vector<double> values);
double nearestRankOf(std::vector<double> values, double share);

struct StepRow {
    int step = 0;
    double medianError = 0;  // % of the true threshold
    double p90Error = 0;
    double within5 = 0;   // share of subjects with |error| <= 5 %
    double coverage = 0;  // share whose interval at this step contains the true threshold
    int stage = 0;        // the highest progress stage reached at this step
};

struct MethodTable {
    int method = 0;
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
};

struct SimulationTable {
    SimulateOptions options;
    std::vector<MethodTable> methods;
    BaselineRow baseline;
};

// Runs every chosen method and the baseline on options.subjects subjects, in parallel on
// options.threads threads (0: one per processor); the result does not depend on the thread
// count.
SimulationTable simulate(const SimulateOptions& options);

}  // namespace korvanel::sim
