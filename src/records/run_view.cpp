/*
 * Rebuilds the main window's readouts for a finished journal. The history is taken from all rows,
 * while the per-step arrays, step, stage and readouts come from the last segment that has rows.
 * guideRows then uses that view's step and estimate.
 */
#include "records/run_view.h"

namespace korvanel {
namespace {

// Readouts and guide rows appear only from kFirstEstimateStep on, as in the main window.
bool showsEstimate(const RunView& view) {
    return view.step >= PestRun::kFirstEstimateStep;
}

}  // namespace

RunView runView(const Journal& journal) {
    RunView view;
    view.method = journal.header.method;
    const std::vector<JournalRow> rows = journal.allRows();
    // allRows is walked backwards, so the history is newest first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        view.history.push_back(
            historyLine(row->step, row->shownOutput, row->response, row->interval));
    const JournalSegment* last = nullptr;
    for (const JournalSegment& segment : journal.segments) {
        if (!segment.rows.empty()) last = &segment;
    }
    // A journal without rows leaves the view at step 0 with no readouts.
    if (last == nullptr) return view;
    for (const JournalRow& row : last->rows) {
        const auto n = static_cast<std::size_t>(row.step);
        // Steps beyond the arrays' last position are skipped instead of written.
        if (n >= view.estimate.size()) continue;
        view.estimate[n] = row.estimate;
        view.lciarray[n] = row.interval.lower;
        view.uciarray[n] = row.interval.upper;
    }
    // last was chosen only among segments with rows, so back() has a row.
    const JournalRow& final = last->rows.back();
    view.step = final.step;
    view.stage = final.stage;
    if (showsEstimate(view)) {
        view.mtEstimate = mtEstimateText(final.estimate);
        view.confidence = confidenceText(final.interval);
    }
    return view;
}

std::optional<std::array<GuideRowText, 3>> guideRows(const RunView& view,
                                                     const std::array<int, 3>& percents,
                                                     const GuideTables& tables) {
    if (!showsEstimate(view)) return std::nullopt;
    const double estimate = view.estimate[static_cast<std::size_t>(view.step)];
    std::array<GuideRowText, 3> rows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = guideRowText(percents[i], estimate, view.step, tables);
    return rows;
}

}  // namespace korvanel
