#include "run/readouts.h"

#include "format/number_pattern.h"
#include "format/number_text.h"
#include "format/rounding.h"

namespace korvanel {
namespace {

// The guide rows always use the method-2 tables, whatever the run's method.
constexpr int kGuideRowMethod = 2;

}  // namespace

std::string nextOutputText(double output) {
    return formatNumber(roundHalfAwayFromZero(output), "##0");
}

std::string mtEstimateText(double estimate) { return "MT Estimate: " + numberText(estimate); }

std::string confidenceText(const Interval& interval) {
    return "CI: " + formatNumber(interval.lower, "00.00") + " - " +
           formatNumber(interval.upper, "00.00");
}

std::string historyLine(int step, double output, int response, const Interval& interval) {
    return formatNumber(step, "00") + "  " + formatNumber(output, "000.00") + "  " +
           formatNumber(response, "0.0") + "   " + formatNumber(interval.lower, "000.00") + "  " +
           formatNumber(interval.upper, "000.00") + "\r";
}

GuideRowText guideRowText(int percent, double estimate, int step, const GuideTables& tables) {
    const double v = (percent / 100.0) * estimate;
    const Interval interval = tables.interval(kGuideRowMethod, step, v);
    return {formatNumber(v, "#00.00"),
            "CI: " + formatNumber(interval.lower, "#00.00") + " - " +
                formatNumber(interval.upper, "#00.00")};
}

}  // namespace korvanel
