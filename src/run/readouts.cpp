#include "run/readouts.h"

#include "format/number_pattern.h"
#include "format/number_text.h"
#include "format/rounding.h"
#include "run/pest_run.h"

#include <cmath>

namespace korvanel {
namespace {

// The guide rows always use the method-2 tables, whatever the run's method.
constexpr int kGuideRowMethod = 2;

}  // namespace

std::string nextOutputText(double output) {
    return formatNumber(roundHalfAwayFromZero(output), "##0");
}

std::string mtEstimateText(double estimate) {
    return "MT Estimate: " + numberText(shownEstimate(estimate));
}

double shownEstimate(double estimate) {
    // The search steps by 0.01 from a whole number, so an estimate carries at most two
    // decimals; rounding to them drops only the error of that sum.
    return std::round(estimate * 100) / 100;
}

std::string confidenceText(const Interval& interval) {
    return "CI: " + formatNumber(interval.lower, "00.00") + " - " +
           formatNumber(interval.upper, "00.00");
}

std::string historyLine(int step, double output, int response, const Interval& interval) {
    return formatNumber(step, "00") + "  " + formatNumber(output, "000.00") + "  " +
           formatNumber(response, "0.0") + "   " + formatNumber(interval.lower, "000.00") + "  " +
           formatNumber(interval.upper, "000.00") + "\r";
}

std::string runFullMessage() {
    return "This run is full: a run holds at most " + std::to_string(PestRun::kMaxSteps) +
           " steps, so this response was not recorded.\nUse Print/Save to keep the report, "
           "then Reset to begin a new run.";
}

GuideRowText guideRowText(int percent, double estimate, int step, const GuideTables& tables) {
    const double v = (percent / 100.0) * estimate;
    const Interval interval = tables.interval(kGuideRowMethod, step, v);
    return {formatNumber(v, "#00.00"), "CI: " + formatNumber(interval.lower, "#00.00") + " - " +
                                           formatNumber(interval.upper, "#00.00")};
}

}  // namespace korvanel
