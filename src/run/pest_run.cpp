#include "run/pest_run.h"

#include "run/methods.h"
#include "run/readouts.h"

namespace korvanel {

void PestRun::resetvariables() { stepnum = 0; }

void PestRun::resetBells() { mybeep = {}; }

double PestRun::start(double lower, double upper, double spread) {
    engine.nrstimulus = 0;
    engine.startBestPest(lower, upper);
    const double first = engine.finalThreshold(spread);
    teststim = first;
    engine.myspread = spread;
    presentstim = first;
    return first;
}

bool PestRun::hasRoomForStep() const { return stepnum < kMaxSteps; }

std::optional<StepResult> PestRun::record(int response, int method) {
    if (!hasRoomForStep()) return std::nullopt;
    const int n = ++stepnum;
    engine.insertstimulus(presentstim, response);
    lastsetting = presentstim;

    const double e = engine.finalThreshold(engine.myspread);
    presentstim = e;
    mysetting = e;

    const bool methodSelected = method >= 1 && method <= kMethodCount;
    const Interval interval = methodSelected ? tables.interval(method, n, mysetting) : Interval{};
    const auto at = static_cast<std::size_t>(n);
    uciarray[at] = interval.upper;
    lciarray[at] = interval.lower;
    estimate[at] = mysetting;

    StepResult result;
    result.step = n;
    result.response = response;
    result.shownOutput = lastsetting;
    result.recordedOutput = engine.thevariable2[static_cast<std::size_t>(engine.nrstimulus)];
    result.estimate = e;
    result.interval = interval;
    if (n >= kFirstEstimateStep) {
        result.mtEstimate = mtEstimateText(e);
        result.confidence = confidenceText(interval);
    }
    result.cue = progressCue(method, n, mybeep);
    result.nextOutput = nextOutputText(mysetting);
    result.historyLine = historyLine(n, lastsetting, response, interval);
    return result;
}

}  // namespace korvanel
