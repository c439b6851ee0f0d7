#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/report_inputs.h"
#include "run/run_details.h"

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
//   RESULT:                                                (with the details block only)
//   MT Estimate: 54.64                                     (as the main window shows them)
//   CI: 47.43 - 60.52
//   Answers: 14
//   Stage reached: 2 (yellow)
//   Guide 80%: 43.71 (set 44), CI: 37.94 - 48.42          (the three guide rows, each value
//   ...                                                     also as a whole output to set)
//
//   HISTORY:
//   <EditField5>                                           (empty)
//   No  Output  MEP   Lower   Upper                        (with the details block only)
//   <EditField2: the history, newest step first>
//
// A report without details is therefore the plain record it always was; an operator who says
// whose run it is gets the result stated in words, above the history.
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
// The names of the history's columns, each above the first character of its column.
inline constexpr const char* kReportHistoryColumns = "No  Output  MEP   Lower   Upper";

// "Estimation Method: " followed by the method's radio-button caption in capitals, e.g.
// "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE"; empty for anything but 1..4.
std::string methodReportLine(int method);

// The details block: the heading, "<label>: <value>" for each detail that is set, and an empty
// line, every line ended by CR LF; empty when no detail is set.
std::string detailsReportBlock(const RunDetails& details);

// The result block: the heading, the estimate and interval, the answers, the stage and the guide
// rows, and an empty line, every line ended by CR LF.
std::string resultReportBlock(const ReportResult& result);

// "Continued after an interruption at step 17" (or "before the first answer" for step 0).
std::string continuedReportLine(int step);

// The whole report (the main window's `myoutput`).
std::string runReport(const ReportInputs& inputs);

}  // namespace korvanel
