#pragma once

#include <array>
#include <ostream>
#include <string>

#include "sim/simulate.h"

namespace korvanel::sim {

// The simulation table as text for the terminal: a heading with the settings (on the model
// population its acceptance rate and thresholds), then per method its stage steps and one line
// per step, the literature's method, the baseline, and the summary.
void printTable(const SimulationTable& table, std::ostream& out);

// Every method at 10, 20, 30 and 50 pulses (median and 90th percentile of |error|, share within
// 5 %), and the baseline after its own pulses: the lines a methods section quotes.
inline constexpr std::array<int, 4> kSummaryPulses = {10, 20, 30, 50};
void printSummary(const SimulationTable& table, std::ostream& out);

// One row per subject: subject (numbered from 0), threshold_pct, start_output_pct (empty but
// on the model population), numbers in full precision.
std::string subjectsCsvText(const SimulationTable& table);

// The same numbers as CSV, one row per method and step and one for the baseline (method
// "rf"; for it the step, coverage and stage columns are empty). Columns:
// method,step,median_abs_error_pct,p90_abs_error_pct,within_5pct,coverage,stage,
// median_pulses,p90_pulses,mean_pulses; on the model population the literature's method adds
// rows named literature-ml (without coverage and stage) and every row the median signed error
// as median_error_pct.
std::string csvText(const SimulationTable& table);

// An SVG plot of the median (solid) and 90th percentile (dashed) of the absolute error
// against the step, one colour per method, with the baseline's two values as horizontal
// lines.
std::string svgText(const SimulationTable& table);

}  // namespace korvanel::sim
