#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/guide_tables.h"
#include "journal/journal_reader.h"
#include "run/pest_run.h"
#include "run/readouts.h"

namespace korvanel {

// A run seen again from its journal: what the main window showed when its last answer was
// given, as the run browser shows it. The readouts, the graph's arrays and the guide rows come
// from the part of the run since the last Reset, as on screen then; the history holds every
// answer of the run.
struct RunView {
    int method = 0;
    // Every answer's history line as the main window writes it, newest first.
    std::vector<std::string> history;
    // The last answer's step (from 1 again after a Reset), 0 for a run without answers.
    int step = 0;
    // From step 4 on: "MT Estimate: 54.64" and "CI: 47.43 - 60.52".
    std::optional<std::string> mtEstimate;
    std::optional<std::string> confidence;
    int stage = 0;  // the progress stage reached, for the readouts' colour
    // Position n holds step n of the last part, as the run's per-step arrays did.
    std::array<double, PestRun::kMaxSteps + 1> estimate{};
    std::array<double, PestRun::kMaxSteps + 1> lciarray{};
    std::array<double, PestRun::kMaxSteps + 1> uciarray{};
};

RunView runView(const Journal& journal);

// The three guide rows at `percents` of the final estimate, as the main window's guide rows
// show them; nothing before step 4.
std::optional<std::array<GuideRowText, 3>> guideRows(const RunView& view,
                                                     const std::array<int, 3>& percents,
                                                     const GuideTables& tables);

}  // namespace korvanel
