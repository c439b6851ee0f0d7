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

// What a run's summary holds, in order: its file, start (with its UTC offset when the journal
// gives one: "2027-03-04 09:10:00+01:00"; older journals have none and none is made up), the
// details under the journal's keys (muscle_state among them), method, answers, final estimate
// and interval, how it ended, its first damaged line and the operator's marks (valid and
// session_threshold 1 or 0). Numbers are written in full as the journal has them, "." as
// decimal point.
//
//   file,started,subject,session,muscle,muscle_state,hemisphere,criterion,stimulator,coil,
//   operator,notes,
//   method,method_name,answers,estimate,lower_bound,upper_bound,run_end,damage,
//   valid,not_valid_reason,note,session_threshold
std::vector<SummaryField> summaryFields(const RunEntry& run);

// A text cell as a spreadsheet must take it: control characters, bidirectional marks and bytes
// that are no UTF-8 written as escapes, as a terminal is given them (records/terminal_text.h),
// so no raw NUL, escape or line break reaches a cell; and one that then begins with "=", "+",
// "-" or "@" would be read as a formula, so it gets a leading apostrophe.
std::string spreadsheetText(const std::string& text);

// The runs as a table for a spreadsheet: a row of the field names, then one row per run
// (files that are no run are left out) in the order given. Text cells go through
// spreadsheetText; numbers are written as they are.
std::string summaryCsv(const std::vector<RunEntry>& entries);

}  // namespace korvanel
