#pragma once

#include <optional>
#include <string>
#include <vector>

#include "journal/run_details.h"
#include "run/report_inputs.h"

namespace korvanel {

// The run report: the text record of a run that the operator prints or saves from the output
// window. It is built from what the main window holds at the moment "Print/Save" is pressed:
//
//   ________________________________________________      (48 underscores)
//                                                          (empty line)
//   Korvanel
//   <credits line>
//   ________________________________________________
//
//   <mydate>
//   <mytime>
//
//   Maximum-Liklihood Strategy:
//   Estimation Method: <the selected method>              (absent when no method is selected)
//
//   Continued after an interruption at step 17            (only in a continued run, and
//                                                           then followed by an empty line)
//   SUBJECT AND SESSION:                                   (this block only when a detail is
//   Subject: S014                                           set; one line per detail that is
//   Target muscle: FDI                                      set, line breaks in a value
//   ...                                                     become line ends of the report)
//
//   RUN:                                                   (this block and all below that
//   Program: Korvanel 1.0.0                                 names a column or a unit only
//   Journal: S014_2026-12-13_143005.csv                     with the details block)
//   Started: 2026-12-13 14:30:05+01:00
//   Ended (last answer): 2026-12-13 14:41:52+01:00
//   Continued after step 17: 2026-12-13 15:02:11+01:00    (a continued run only)
//   Taken back: step 7, MEP at 54 %MSO                     (each take-back, or "none")
//
//   RESULT:
//   Outputs and estimates in % of the stimulator's maximum output (%MSO).
//   MT Estimate: 54.64 %MSO                                (as the main window shows them)
//   CI: 47.43 - 60.52 %MSO
//   The interval (CI) is ... held the true threshold in 93 % of subjects after 14 answers.
//   Answers: 14
//   Stage reached: 2 (yellow)
//   Guide 80%: 43.71 (set 44), CI: 37.94 - 48.42          (the three guide rows, each value
//   ...                                                     also as a whole output to set)
//
//   HISTORY:
//   <the history heading>                                  (empty)
//   No  Output  MEP   Lower   Upper   Set                  (with the details block only)
//   <the history, newest step first; with the details block each line followed by
//   the whole output set at that step>
//
//   Operator's name: ______________________________        (with the details block only)
//   Signature:       ______________________________
//   Date:            ______________________________
//
// A report without details is therefore the plain record it always was; an operator who says
// whose run it is gets a record that can be signed: the run's facts, its result stated in
// words with its unit, the outputs set, and lines for a signature.
//
// Every line the report writes itself ends with CR LF; the history is taken over as it comes,
// each of its lines ended by a lone CR. The report therefore ends with the CR of the oldest
// history line followed by CR LF, or, before the first step, with "HISTORY:" and three CR LF.

inline constexpr const char* kReportLineEnd = "\r\n";
inline constexpr const char* kReportSeparator = "________________________________________________";
inline constexpr const char* kReportTitle = "Korvanel";
inline constexpr const char* kReportCredits =
    "Adaptive maximum-likelihood motor threshold estimation";
inline constexpr const char* kReportStrategyHeading = "Maximum-Liklihood Strategy:";
inline constexpr const char* kReportHistoryHeading = "HISTORY:";
inline constexpr const char* kReportDetailsHeading = "SUBJECT AND SESSION:";
inline constexpr const char* kReportResultHeading = "RESULT:";
inline constexpr const char* kReportRecordHeading = "RUN:";
// The names of the history's columns, each above the first character of its column; the last
// is the whole output set on the stimulator at that step.
inline constexpr const char* kReportHistoryColumnsWithSet = "No  Output  MEP   Lower   Upper   Set";
// The unit of every output of the report.
inline constexpr const char* kReportUnit = "%MSO";
inline constexpr const char* kReportUnitLine =
    "Outputs and estimates in % of the stimulator's maximum output (%MSO).";
inline constexpr const char* kReportNoCoverage =
    "The interval (CI) is the estimate scaled by the method's fixed factors for the step "
    "reached; there is no population figure before the first answer of a method.";

// "Estimation Method: " followed by the method's radio-button caption in capitals, e.g.
// "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE"; empty for anything but 1..4.
std::string methodReportLine(int method);

// The details block: the heading, "<label>: <value>" for each detail that is set, and an empty
// line, every line ended by CR LF; empty when no detail is set.
std::string detailsReportBlock(const RunDetails& details);

// The result block: the heading, the unit, the estimate and interval, what the interval is and
// how often it held on the population, the answers, the stage and the guide rows, and an empty
// line, every line ended by CR LF.
std::string resultReportBlock(const ReportResult& result, const ReportRecord& record);

// The run's record: the program, the journal's file name, start and last answer with their UTC
// offsets, a continuation, every answer taken back; and an empty line.
std::string recordReportBlock(const ReportRecord& record);

// An empty line, then lines for the operator's name, signature and date.
std::string signatureReportBlock();

// "Continued after an interruption at step 17" (or "before the first answer" for step 0).
std::string continuedReportLine(int step);

// The whole report (the main window shows it as `myoutput`).
std::string runReport(const ReportInputs& inputs);

}  // namespace korvanel
