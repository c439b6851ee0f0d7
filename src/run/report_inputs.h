#pragma once

// What a run gives its report (report/report_text.h builds the text from it): the run's date
// and time, method, history, details and result, as the main window holds them.

#include <optional>
#include <string>
#include <vector>

#include "journal/run_details.h"
#include "run/population_accuracy.h"

namespace korvanel {

// One guide row of the result: a percentage of the estimate, that value and its interval as
// the main window shows them, and the value rounded to the whole output the operator sets.
struct ReportGuideRow {
    int percent = 0;
    std::string value;        // "43.71"
    std::string interval;     // "CI: 37.94 - 48.42"
    std::string wholeOutput;  // "44"
};

// The state of the run when the report is built.
struct ReportResult {
    int answers = 0;  // the answers since START (or since Reset), as the history lists them
    // From the fourth answer on, "MT Estimate: 54.64" and "CI: 47.43 - 60.52"; before that
    // nothing, as the readouts show their captions only.
    std::optional<std::string> mtEstimate = {};
    std::optional<std::string> confidence = {};
    int stage = 0;                            // the highest stage reached, 0 for none
    std::vector<ReportGuideRow> guides = {};  // from the fourth answer on
};

// An answer taken back during the run: its step, the answer and the output it was given at.
struct ReportTakeBack {
    int step = 0;
    int response = 0;   // 1 MEP, 0 none
    double output = 0;  // whole percent, as the trial log held it

    bool operator==(const ReportTakeBack&) const = default;
};

// What a report that a clinic signs states about the run besides its result: the program, the
// journal, when the run started and last answered, its take-backs and continuation, the
// output set at each step, and how often the interval held on the population.
struct ReportRecord {
    std::string program;          // "Korvanel 1.0.0"
    std::string journalFileName;  // "S014_2026-12-13_143005.csv"; empty when there is none
    std::string started;          // "2026-12-13 14:30:05+01:00"; empty before START
    std::string lastAnswer;       // the same form; empty before the first answer
    std::vector<ReportTakeBack> takeBacks = {};
    std::string continuedAt = {};  // when the run was continued; empty when it was not
    int continuedAfterStep = 0;    // the step it had stopped at
    // The whole output set on the stimulator at each step, step 1 first.
    std::vector<int> setOutputs = {};
    // The population's figures at the run's last step, when the table has them.
    std::optional<AccuracyRow> accuracy = {};
    double rawErrorPercent = 0;  // methods 3 and 4: the raw-estimate error they assume
};

// What the report is built from, all as the main window holds them.
struct ReportInputs {
    std::string mydate;          // the run's date in the platform's long form; empty before START
    std::string mytime;          // the run's time in the platform's long form; empty before START
    int method = 0;              // the selected method 1..4, or 0 when no method is selected
    std::string historyHeading;  // the main window's field above the history (never written)
    std::string history;         // the history lines, each ended by a lone CR, newest first
    RunDetails details = {};     // the subject and session details of the run
    ReportResult result = {};    // stated only when the details block is written
    // The step at which an interrupted run stopped, when this run was continued from its
    // journal.
    std::optional<int> continuedAfterStep = {};
    // Stated only when the details block is written.
    ReportRecord record = {};
};

}  // namespace korvanel
