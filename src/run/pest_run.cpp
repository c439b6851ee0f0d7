/*
 * Drives one run over the engine's trial log: start seeds it and takes the first estimate,
 * recordNumbers inserts a response, re-estimates and fills the step's arrays, and takeBack undoes
 * the latest response from a snapshot recordNumbers saved before changing anything. record builds
 * the readout texts on top of recordNumbers. record and takeBack move stepnum and
 * engine.nrstimulus by one together, so takeBack finds its snapshot at index stepnum.
 */
#include "run/pest_run.h"

#include "engine/methods.h"
#include "run/readouts.h"

namespace korvanel {

JournalRow journalRowOf(const StepNumbers& step, std::optional<std::int64_t> elapsedMs) {
    return {.line = 0,
            .step = step.step,
            .shownOutput = step.shownOutput,
            .recordedOutput = step.recordedOutput,
            .response = step.response,
            .estimate = step.estimate,
            .interval = step.interval,
            .stage = step.cue.stage,
            .elapsedMs = elapsedMs};
}

void PestRun::resetStepCount() {
    stepnum = 0;
}

void PestRun::resetBells() {
    mybeep = {};
}

double PestRun::start(double lower, double upper, double spread) {
    // The trial count is set to 0 before seeding so the new run's log holds none of the last run's
    // trials.
    engine.nrstimulus = 0;
    engine.startBestPest(lower, upper);
    const double first = likelihood.finalThreshold(engine, spread);
    teststim = first;
    engine.myspread = spread;
    outputToTry = first;
    return first;
}

bool PestRun::hasRoomForStep() const {
    return stepnum < kMaxSteps;
}

std::optional<StepNumbers> PestRun::recordNumbers(int response, int method) {
    if (!hasRoomForStep()) return std::nullopt;
    const int n = ++stepnum;
    const auto at = static_cast<std::size_t>(n);
    // The trial takes log slot nrstimulus + 1; its old output and response are kept (0 when the
    // slot lies past the log's end) so that takeBack can write them back.
    const auto slot = static_cast<std::size_t>(engine.nrstimulus + 1);
    const bool inLog = slot < engine.thevariable2.size();
    before_[at] = {outputToTry,
                   mysetting,
                   lastsetting,
                   estimate[at],
                   uciarray[at],
                   lciarray[at],
                   inLog ? engine.thevariable2[slot] : 0.0,
                   inLog ? engine.thevariable1[slot] : 0.0};
    engine.insertstimulus(outputToTry, response);
    // lastsetting becomes the output just answered, which the numbers report as shownOutput.
    lastsetting = outputToTry;

    // The new estimate is both the next output to try and the estimate stored for this step.
    const double e = likelihood.finalThreshold(engine, engine.myspread);
    outputToTry = e;
    mysetting = e;

    const bool methodSelected = method >= 1 && method <= kMethodCount;
    // With no method selected the interval keeps its defaults and the tables are not consulted.
    const Interval interval = methodSelected ? tables.interval(method, n, mysetting) : Interval{};
    uciarray[at] = interval.upper;
    lciarray[at] = interval.lower;
    estimate[at] = mysetting;

    StepNumbers numbers;
    numbers.step = n;
    numbers.response = response;
    numbers.shownOutput = lastsetting;
    // Read after the insert, so this is the log's own stored value for the trial just taken, at
    // slot nrstimulus.
    numbers.recordedOutput = engine.thevariable2[static_cast<std::size_t>(engine.nrstimulus)];
    numbers.estimate = e;
    numbers.interval = interval;
    numbers.cue = progressCue(method, n, mybeep);
    return numbers;
}

bool PestRun::takeBack() {
    // Both counts must be at least 1; with either at 0 nothing is touched.
    if (stepnum < 1 || engine.nrstimulus < 1) return false;
    const auto at = static_cast<std::size_t>(stepnum);
    const Before& was = before_[at];
    const auto slot = static_cast<std::size_t>(engine.nrstimulus);
    // The slot being emptied is the one the latest trial took, so its saved old contents go back
    // before the count drops.
    engine.thevariable2[slot] = was.output;
    engine.thevariable1[slot] = was.response;
    --engine.nrstimulus;
    --stepnum;
    // The shorter log is estimated again, so the engine's state is that of a log that never
    // held the trial (the result equals the estimate held before the response).
    likelihood.finalThreshold(engine, engine.myspread);
    outputToTry = was.outputToTry;
    mysetting = was.mysetting;
    lastsetting = was.lastsetting;
    estimate[at] = was.estimate;
    uciarray[at] = was.uci;
    lciarray[at] = was.lci;
    return true;
}

std::optional<StepResult> PestRun::record(int response, int method) {
    const std::optional<StepNumbers> numbers = recordNumbers(response, method);
    if (!numbers) return std::nullopt;
    StepResult result;
    // Copies the numbers into the StepNumbers part of the result; the texts are added below.
    static_cast<StepNumbers&>(result) = *numbers;
    if (result.step >= kFirstEstimateStep) {
        result.mtEstimate = mtEstimateText(result.estimate);
        result.confidence = confidenceText(result.interval);
    }
    result.nextOutput = nextOutputText(mysetting);
    result.historyLine = historyLine(result.step, lastsetting, response, result.interval);
    return result;
}

}  // namespace korvanel
