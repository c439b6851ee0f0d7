#pragma once

#include <string>
#include <vector>

#include "records/run_listing.h"

namespace korvanel {

// One value of a run's summary: its name, its text, and whether the text is a number.
struct SummaryField {
    std::string name;
    std::string text;  // empty when the run has no such value
    bool isNumber = false;
};

// What a run's summary holds, in order: its file, start, the details under the journal's
// keys, method, answers, final estimate and interval, how it ended and its first damaged
// line. Numbers are written in full as the journal has them, "." as decimal point.
//
//   file,started,subject,session,muscle,muscle_state,hemisphere,criterion,stimulator,coil,
//   operator,notes,
//   method,method_name,answers,estimate,lower_bound,upper_bound,run_end,damage,
//   valid,not_valid_reason,note,session_threshold
std::vector<SummaryField> summaryFields(const RunEntry& run);

// A text cell as a spreadsheet must take it: one that begins with "=", "+", "-", "@", a tab or
// a carriage return would be read as a formula, so it gets a leading apostrophe.
std::string spreadsheetText(const std::string& text);

// The runs as a table for a spreadsheet: a row of the field names, then one row per run
// (files that are no run are left out) in the order given. Text cells go through
// spreadsheetText; numbers are written as they are.
std::string summaryCsv(const std::vector<RunEntry>& entries);

}  // namespace korvanel
