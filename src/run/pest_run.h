#pragma once

#include <array>
#include <optional>
#include <string>

#include "engine/fast_likelihood.h"
#include "engine/guide_tables.h"
#include "engine/methods.h"
#include "engine/pest_engine.h"
#include "journal/journal_columns.h"
#include "run/progress_cue.h"

namespace korvanel {

// What one accepted response changed, in numbers.
struct StepNumbers {
    int step = 0;               // stepnum after the response
    int response = 0;           // 1 success (MEP), 0 failure
    double shownOutput = 0;     // the output that was on display (lastsetting, unrounded)
    double recordedOutput = 0;  // the output as the trial log stores it (whole number)
    double estimate = 0;        // the new estimate, also the next output to try
    Interval interval;          // from the run's method tables at this step
    ProgressCue cue;            // bells first reached now and the highest stage
};

// The same step with the texts the readouts show for it.
struct StepResult : StepNumbers {
    std::string nextOutput;   // the large display, "##0"
    std::string historyLine;  // ends with a lone carriage return
    // From step 4 on: "MT Estimate: ..." and "CI: ... - ..."; before that the labels keep
    // whatever they showed.
    std::optional<std::string> mtEstimate;
    std::optional<std::string> confidence;
};

// The journal row of a step answered `elapsedMs` after its run's START (nothing for a step
// rebuilt without its time).
JournalRow journalRowOf(const StepNumbers& step, std::optional<std::int64_t> elapsedMs);

// The procedure of a run: the run state, the trial log with its engine and the guide tables,
// and what START and each response do to them. It knows no widgets; the main window calls it
// and shows what it returns, and the replay tool and the tests drive it directly.
// Estimates come from FastLikelihood, which gives PestEngine::finalThreshold's result bit for
// bit at a fraction of the cost.
class PestRun {
public:
    static constexpr int kMaxSteps = kMaxRunSteps;  // the per-step arrays hold steps 1..51
    static constexpr int kFirstEstimateStep = 4;    // the MT estimate readouts start here

    PestEngine engine;
    FastLikelihood likelihood;
    const GuideTables tables;

    int stepnum = 0;
    double outputToTry = 0;  // the next output to try
    double mysetting = 50;   // the current estimate
    double lastsetting = 0;  // the output of the latest recorded trial, unrounded
    double teststim = 0;     // the first output of the run
    std::array<double, kMaxSteps + 1> estimate{};
    std::array<double, kMaxSteps + 1> uciarray{};
    std::array<double, kMaxSteps + 1> lciarray{};
    std::array<bool, 3> mybeep{};  // mybeep1..mybeep3: the stage bells rung this run

    // The run part of clearing the display (START and Reset): the step count.
    void resetStepCount();
    // Reset also forgets which bells have rung.
    void resetBells();

    // START's engine part: empty the log, seed it, estimate. Returns the first output to try.
    double start(double lower, double upper, double spread);

    // Whether the per-step arrays have room for one more response.
    bool hasRoomForStep() const;

    // Records one response at the output on display and re-estimates. `method` is the method
    // selected now (0 for none: the interval is 0..0 and no cue). Without room for another
    // step nothing changes and nothing is returned.
    std::optional<StepResult> record(int response, int method);
    // The same step as record without building the readout texts (the simulator runs
    // millions of steps and shows none of them).
    std::optional<StepNumbers> recordNumbers(int response, int method);

    // Takes back the latest response: the log, the step count, the estimate, the next output
    // and the step's array entries are as they were before it (the bells already rung stay
    // rung). False, and no change, when there is no step to take back.
    bool takeBack();

private:
    // What a response overwrites, kept so that it can be taken back.
    struct Before {
        double outputToTry = 0;
        double mysetting = 0;
        double lastsetting = 0;
        double estimate = 0;
        double uci = 0;
        double lci = 0;
        double output = 0;    // the log's entry the trial took
        double response = 0;  // the log's entry the trial took
    };
    std::array<Before, kMaxSteps + 1> before_{};
};

}  // namespace korvanel
