#pragma once

#include <string>

#include "engine/guide_tables.h"

namespace korvanel {

// Texts of the main window's readouts, shared by the window, the replay tool and the tests.

// The large next-output display: the output rounded to a whole number, pattern "##0".
std::string nextOutputText(double output);

// "MT Estimate: 54.64": the estimate in its plain form. Estimates are multiples of 0.01 (or of
// 0.5 on a flat stretch) and show as such (54.64, 37, 49.75), never with the binary noise of the
// search's steps (14.290000000000001).
std::string mtEstimateText(double estimate);
// The estimate as that readout shows it: rounded to two decimals.
double shownEstimate(double estimate);

// "CI: 47.43 - 60.52", bounds with pattern "00.00".
std::string confidenceText(const Interval& interval);

// One history line, ended by a lone carriage return:
// "05  045.00  1.0   038.20  051.07\r" (step "00", output "000.00", response "0.0",
// bounds "000.00").
std::string historyLine(int step, double output, int response, const Interval& interval);

// A guide row: `percent` of the estimate of `step`, and that value's interval from the
// method-2 tables, both "#00.00".
struct GuideRowText {
    std::string value;
    std::string interval;
};
GuideRowText guideRowText(int percent, double estimate, int step, const GuideTables& tables);

// What the operator is told when a response arrives after the last step a run can hold: the
// response is not recorded, and the report and Reset come next.
std::string runFullMessage();

// Captions of the readouts before, between and during runs.
inline constexpr const char* kNextOutputCaption = "Next Output to Try:";
inline constexpr const char* kNextOutputCaptionAfterResponse = "Next Output to Try: ";
inline constexpr const char* kMtEstimateCaption = "MT Estimate:";
inline constexpr const char* kConfidenceCaption = "CI:";
inline constexpr const char* kGuideValueCleared = "00";
inline constexpr const char* kGuideIntervalCleared = "CI: 00-00";

}  // namespace korvanel
