#pragma once

#include <ostream>
#include <string>

#include "sim/simulate.h"

namespace korvanel::sim {

// The simulation table as text for the terminal: a heading with the settings, then per
// method its stage steps and one line per step, then the baseline.
void printTable(const SimulationTable& table, std::ostream& out);

// The same numbers as CSV, one row per method and step and one for the baseline (method
// "rf"; for it the step, coverage and stage columns are empty). Columns:
// method,step,median_abs_error_pct,p90_abs_error_pct,within_5pct,coverage,stage,
// median_pulses,p90_pulses,mean_pulses
std::string csvText(const SimulationTable& table);

// An SVG plot of the median (solid) and 90th percentile (dashed) of the absolute error
// against the step, one colour per method, with the baseline's two values as horizontal
// lines.
std::string svgText(const SimulationTable& table);

}  // namespace korvanel::sim
