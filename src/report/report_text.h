#pragma once

#include <string>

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
//   SUBJECT AND SESSION:                                   (this block only when a detail is
//   Subject: S014                                           set; one line per detail that is
//   Target muscle: FDI                                      set, line breaks in a value
//   ...                                                     become line ends of the report)
//
//   HISTORY:
//   <EditField5>                                           (empty)
//   <EditField2: the history, newest step first>
//
// Every line the report writes itself ends with CR LF; the history is taken over as it comes,
// each of its lines ended by a lone CR. The report therefore ends with the CR of the oldest
// history line followed by CR LF, or, before the first step, with "HISTORY:" and three CR LF.

// What the report is built from, all as the main window holds them.
struct ReportInputs {
    std::string mydate;       // the run's date in the platform's long form; empty before START
    std::string mytime;       // the run's time in the platform's long form; empty before START
    int method = 0;           // the selected method 1..4, or 0 when no method is selected
    std::string editField5;   // the field above the history (never written, so empty)
    std::string editField2;   // the history lines, each ended by a lone CR, newest first
    RunDetails details = {};  // the subject and session details of the run
};

inline constexpr const char* kReportLineEnd = "\r\n";
inline constexpr const char* kReportSeparator = "________________________________________________";
inline constexpr const char* kReportTitle = "Korvanel";
inline constexpr const char* kReportCredits =
    "Adaptive maximum-likelihood motor threshold estimation";
inline constexpr const char* kReportStrategyHeading = "Maximum-Liklihood Strategy:";
inline constexpr const char* kReportHistoryHeading = "HISTORY:";
inline constexpr const char* kReportDetailsHeading = "SUBJECT AND SESSION:";

// "Estimation Method: " followed by the method's radio-button caption in capitals, e.g.
// "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE"; empty for anything but 1..4.
std::string methodReportLine(int method);

// The details block: the heading, "<label>: <value>" for each detail that is set, and an empty
// line, every line ended by CR LF; empty when no detail is set.
std::string detailsReportBlock(const RunDetails& details);

// The whole report (the main window's `myoutput`).
std::string runReport(const ReportInputs& inputs);

}  // namespace korvanel
