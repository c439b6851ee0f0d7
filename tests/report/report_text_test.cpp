/*
 * Checks the plain-text run report and the blocks it is built from. runReport joins a fixed head,
 * the date and time lines, and the strategy and method lines. When subject details are given, it
 * then adds a subject-and-session block, a RUN record, a RESULT block, and a history with a
 * set-output column and sign-off lines. Without details it ends after the history. The report's
 * own lines end in CR LF, while history lines keep their lone CR. TextCase tables compare whole
 * reports, later tests call detailsReportBlock, recordReportBlock, resultReportBlock and
 * methodReportLine alone, and recordOfTwoSteps, fourteenAnswers and withDetails build the shared
 * inputs.
 */
#include "report/report_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "support/run_details_samples.h"

namespace korvanel {
namespace {

using testing_support::everyDetailSet;

// The fixed head of every report, down to the date line.
const std::string kHead =
    "________________________________________________\r\n"
    "\r\n"
    "Korvanel\r\n"
    "Adaptive maximum-likelihood motor threshold estimation\r\n"
    "________________________________________________\r\n"
    "\r\n";

// Two steps of a method-2 run (success, then failure), newest first, each ended by a lone CR.
const std::string kTwoSteps =
    "02  032.50  0.0   032.07  043.44\r"
    "01  045.00  1.0   022.98  039.93\r";

// One named row: what goes in, and the text that must come out.
template <class Input>
struct TextCase {
    // name labels the test instance through PrintTo and CaseName, and PrintTo keeps gtest from
    // printing the whole input in failure messages.
    std::string name;
    Input input;
    std::string expected;
    friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

using ReportCase = TextCase<ReportInputs>;
using MethodLineCase = TextCase<int>;

// Shared by the Layout and Details tables below, and each row runs as its own test.
class RunReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(RunReportTest, MatchesTheLayout) {
    EXPECT_EQ(runReport(GetParam().input), GetParam().expected);
}

// The layout without details is: date and time lines, even when empty; the strategy line; the
// method line and a blank line when a method is set; HISTORY:; a blank line or the given heading;
// the history as passed; and a closing CR LF.
const ReportCase kLayoutCases[] = {
    {.name = "two_step_run",
     .input = {.mydate = "Sunday, 13 December 2026",
               .mytime = "19:12:20 UTC",
               .method = 2,
               .historyHeading = "",
               .history = kTwoSteps},
     .expected = kHead + "Sunday, 13 December 2026\r\n"
                         "19:12:20 UTC\r\n"
                         "\r\n"
                         "Maximum-Liklihood Strategy:\r\n"
                         "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% "
                         "STIMULATOR OUTPUT\r\n"
                         "\r\n"
                         "HISTORY:\r\n"
                         "\r\n"
                         "02  032.50  0.0   032.07  043.44\r"
                         "01  045.00  1.0   022.98  039.93\r"
                         "\r\n"},
    // Before the first START: no date, no time, no history; ends in "HISTORY:" and three
    // CR LF.
    {.name = "no_run",
     .input = {.mydate = "", .mytime = "", .method = 2, .historyHeading = "", .history = ""},
     .expected = kHead + "\r\n"
                         "\r\n"
                         "\r\n"
                         "Maximum-Liklihood Strategy:\r\n"
                         "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% "
                         "STIMULATOR OUTPUT\r\n"
                         "\r\n"
                         "HISTORY:\r\n"
                         "\r\n"
                         "\r\n"},
    // No method selected: "HISTORY:" follows the strategy line directly.
    {.name = "no_method",
     .input = {.mydate = "Sunday, 13 December 2026",
               .mytime = "19:12:20 UTC",
               .method = 0,
               .historyHeading = "",
               .history = kTwoSteps},
     .expected = kHead + "Sunday, 13 December 2026\r\n"
                         "19:12:20 UTC\r\n"
                         "\r\n"
                         "Maximum-Liklihood Strategy:\r\n"
                         "HISTORY:\r\n"
                         "\r\n"
                         "02  032.50  0.0   032.07  043.44\r"
                         "01  045.00  1.0   022.98  039.93\r"
                         "\r\n"},
    // In the middle of a method-1 run, with a date in another language: the steps so far,
    // newest first, and the date text exactly as it was stamped.
    {.name = "mid_run",
     .input = {.mydate = "Sonntag, 13. Dezember 2026",
               .mytime = "09:05:07 MEZ",
               .method = 1,
               .historyHeading = "",
               .history = "03  038.81  1.0   030.47  040.76\r"
                          "02  032.50  0.0   032.07  043.44\r"
                          "01  045.00  1.0   022.98  039.93\r"},
     .expected = kHead + "Sonntag, 13. Dezember 2026\r\n"
                         "09:05:07 MEZ\r\n"
                         "\r\n"
                         "Maximum-Liklihood Strategy:\r\n"
                         "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION\r\n"
                         "\r\n"
                         "HISTORY:\r\n"
                         "\r\n"
                         "03  038.81  1.0   030.47  040.76\r"
                         "02  032.50  0.0   032.07  043.44\r"
                         "01  045.00  1.0   022.98  039.93\r"
                         "\r\n"},
    // Whatever stands in the field above the history heads it, on a line of its own.
    {.name = "text_above_history",
     .input = {.mydate = "d",
               .mytime = "t",
               .method = 4,
               .historyHeading = "Step  Output  Resp  Lower  Upper",
               .history = "01  045.00  1.0   "
                          "022.98  039.93\r"},
     .expected = kHead + "d\r\n"
                         "t\r\n"
                         "\r\n"
                         "Maximum-Liklihood Strategy:\r\n"
                         "Estimation Method: CONFIRMATION OF A GOOD THRESHOLD ESTIMATE\r\n"
                         "\r\n"
                         "HISTORY:\r\n"
                         "Step  Output  Resp  Lower  Upper\r\n"
                         "01  045.00  1.0   022.98  039.93\r"
                         "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Layout, RunReportTest, testing::ValuesIn(kLayoutCases),
                         testing_support::CaseName());

// A run at its 14th answer, at the second stage, with the guide rows at 80, 100 and 120 %.
ReportResult fourteenAnswers() {
    // Each guide row holds percent, estimate, interval and output to set, printed as Guide 80%:
    // 43.71 (set 44), CI: 37.94 - 48.42.
    return {.answers = 14,
            .mtEstimate = "MT Estimate: 54.64",
            .confidence = "CI: 47.43 - 60.52",
            .stage = 2,
            .guides = {{80, "43.71", "CI: 37.94 - 48.42", "44"},
                       {100, "54.64", "CI: 47.43 - 60.52", "55"},
                       {120, "65.57", "CI: 56.92 - 72.62", "66"}}};
}

// The population's figures of method 2 after 14 answers.
AccuracyRow populationAfterFourteen() {
    // coverage 0.928 shows in the result as 93 %. With method 2 no raw-estimate clause appears,
    // and a later test turns it on with method 3.
    AccuracyRow row{.method = 2, .step = 14, .coverage = 0.928, .medianError = 1.8};
    row.errorWithin.fill(4.9);
    return row;
}

// The record of a run with a journal, one answer taken back and two answers standing.
ReportRecord recordOfTwoSteps() {
    // setOutputs runs oldest first, 45 then 33, while the history is newest first, so 33 sits
    // beside step 02 and 45 beside step 01. The take-back with response 1 reads as MEP at 38 %MSO.
    return {.program = "Korvanel 1.0.0",
            .journalFileName = "S014_2026-12-13_143005.csv",
            .started = "2026-12-13 14:30:05+01:00",
            .lastAnswer = "2026-12-13 14:31:10+01:00",
            .takeBacks = {{.step = 2, .response = 1, .output = 38}},
            .setOutputs = {45, 33},
            .accuracy = populationAfterFourteen(),
            .rawErrorPercent = 10};
}

// The take-back line names the step, whether there was an MEP, and the output, and a blank line
// closes the block.
const std::string kRecordOfTwoSteps =
    "RUN:\r\n"
    "Program: Korvanel 1.0.0\r\n"
    "Journal: S014_2026-12-13_143005.csv\r\n"
    "Started: 2026-12-13 14:30:05+01:00\r\n"
    "Ended (last answer): 2026-12-13 14:31:10+01:00\r\n"
    "Taken back: step 2, MEP at 38 %MSO\r\n"
    "\r\n";

// The estimate and CI lines are the result's texts with %MSO appended, and the guide rows follow
// the stage line in the order given.
const std::string kResultOfFourteenAnswers =
    "RESULT:\r\n"
    "Outputs and estimates in % of the stimulator's maximum output (%MSO).\r\n"
    "MT Estimate: 54.64 %MSO\r\n"
    "CI: 47.43 - 60.52 %MSO\r\n"
    "The interval (CI) is the estimate scaled by the method's fixed factors for the step "
    "reached; on the simulated population of the statistical MEP model it held the true "
    "threshold in 93 % of subjects after 14 answers.\r\n"
    "Answers: 14\r\n"
    "Stage reached: 2 (yellow)\r\n"
    "Guide 80%: 43.71 (set 44), CI: 37.94 - 48.42\r\n"
    "Guide 100%: 54.64 (set 55), CI: 47.43 - 60.52\r\n"
    "Guide 120%: 65.57 (set 66), CI: 56.92 - 72.62\r\n"
    "\r\n";

// The same inputs with subject and session details, and the run's result.
ReportInputs withDetails(ReportInputs inputs, const RunDetails& details,
                         const ReportResult& result = fourteenAnswers()) {
    // Takes the plain inputs by value and returns them filled in. Every detailed case shares
    // recordOfTwoSteps, and the result defaults to fourteen answers.
    inputs.details = details;
    inputs.result = result;
    inputs.record = recordOfTwoSteps();
    return inputs;
}

RunDetails subjectAndMuscle() {
    RunDetails details;
    details.subject = "S014";
    details.muscle = "FDI";
    return details;
}

// Method 2's strategy lines, ending in the blank line after the method.
const std::string kStrategyOfMethod2 =
    "Maximum-Liklihood Strategy:\r\n"
    "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% STIMULATOR OUTPUT\r\n"
    "\r\n";
// The history with the output set at each step, and the lines to sign.
const std::string kHistoryOfTwoSteps =
    "HISTORY:\r\n"
    "\r\n"
    "No  Output  MEP   Lower   Upper   Set\r\n"
    "02  032.50  0.0   032.07  043.44  33\r"
    "01  045.00  1.0   022.98  039.93  45\r"
    "\r\n"
    "\r\n"
    "Operator's name: ______________________________\r\n"
    "Signature:       ______________________________\r\n"
    "Date:            ______________________________\r\n";

// With details, the SUBJECT AND SESSION, RUN and RESULT blocks follow the method's blank line, and
// the history gains the Set column and the sign-off lines. every_detail shows multi-line notes
// continuing on CR LF lines, with a backslash and n in the text left as it is. before_an_estimate
// shows that two answers give no CI line, no guide rows and no stage.
const ReportCase kDetailsCases[] = {
    {.name = "subject_and_muscle",
     .input = withDetails(
         {.mydate = "d", .mytime = "t", .method = 2, .historyHeading = "", .history = kTwoSteps},
         subjectAndMuscle()),
     .expected = kHead + "d\r\nt\r\n\r\n" + kStrategyOfMethod2 +
                 "SUBJECT AND SESSION:\r\n"
                 "Subject: S014\r\n"
                 "Target muscle: FDI\r\n"
                 "\r\n" +
                 kRecordOfTwoSteps + kResultOfFourteenAnswers + kHistoryOfTwoSteps},
    {.name = "every_detail",
     .input = withDetails(
         {.mydate = "d", .mytime = "t", .method = 2, .historyHeading = "", .history = kTwoSteps},
         everyDetailSet()),
     .expected = kHead + "d\r\nt\r\n\r\n" + kStrategyOfMethod2 +
                 "SUBJECT AND SESSION:\r\n"
                 "Subject: S014\r\n"
                 "Session: week 3, visit 2\r\n"
                 "Target muscle: FDI\r\n"
                 "Hemisphere: left\r\n"
                 "Criterion: MEP ≥ 50 µV peak-to-peak\r\n"
                 "Stimulator: stimulator \"A\"\r\n"
                 "Coil: figure-of-8, 70 mm\r\n"
                 "Operator: Zoë Ångström\r\n"
                 "Notes: first line\r\n"
                 "second line\r\n"
                 "third, with a \\n that is no break\r\n"
                 "last\r\n"
                 "\r\n" +
                 kRecordOfTwoSteps + kResultOfFourteenAnswers + kHistoryOfTwoSteps},
    // Without a method line the block follows the strategy heading.
    {.name = "no_method",
     .input = withDetails(
         {.mydate = "d", .mytime = "t", .method = 0, .historyHeading = "", .history = kTwoSteps},
         subjectAndMuscle()),
     .expected = kHead +
                 "d\r\nt\r\n\r\n"
                 "Maximum-Liklihood Strategy:\r\n"
                 "SUBJECT AND SESSION:\r\n"
                 "Subject: S014\r\n"
                 "Target muscle: FDI\r\n"
                 "\r\n" +
                 kRecordOfTwoSteps + kResultOfFourteenAnswers + kHistoryOfTwoSteps},
    // Before the fourth answer there is no estimate yet, and no guide rows.
    {.name = "before_an_estimate",
     .input = withDetails(
         {.mydate = "d", .mytime = "t", .method = 2, .historyHeading = "", .history = kTwoSteps},
         subjectAndMuscle(), {.answers = 2}),
     .expected = kHead + "d\r\nt\r\n\r\n" + kStrategyOfMethod2 +
                 "SUBJECT AND SESSION:\r\n"
                 "Subject: S014\r\n"
                 "Target muscle: FDI\r\n"
                 "\r\n" +
                 kRecordOfTwoSteps +
                 "RESULT:\r\n"
                 "Outputs and estimates in % of the stimulator's maximum output (%MSO).\r\n"
                 "MT Estimate: none yet (shown from the 4th answer on)\r\n"
                 "The interval (CI) is the estimate scaled by the method's fixed factors "
                 "for the step reached; on the simulated population of the statistical MEP "
                 "model it held the true threshold in 93 % of subjects after 14 answers.\r\n"
                 "Answers: 2\r\n"
                 "Stage reached: none\r\n"
                 "\r\n" +
                 kHistoryOfTwoSteps},
};

INSTANTIATE_TEST_SUITE_P(Details, RunReportTest, testing::ValuesIn(kDetailsCases),
                         testing_support::CaseName());

TEST(RunReport, WithoutDetailsTheReportIsAsBefore) {
    // The fields in order are date, time, method, heading above the history, and history.
    const ReportInputs plain{"d", "t", 2, "", kTwoSteps};
    // A result known but no detail given: the report is the plain record all the same.
    EXPECT_EQ(runReport(withDetails(plain, RunDetails{})), runReport(plain));
    EXPECT_EQ(runReport(plain).find("SUBJECT"), std::string::npos);
    EXPECT_EQ(runReport(withDetails(plain, RunDetails{})).find("RESULT"), std::string::npos);
    // Empty details give no block at all, not even its heading.
    EXPECT_EQ(detailsReportBlock(RunDetails{}), "");
}

// Each name of the history's columns stands above the first character of its column, the
// output set at each step included.
TEST(RunReport, ColumnNamesStandAboveTheirColumns) {
    ReportInputs inputs =
        withDetails({"d", "t", 2, "", "05  045.00  1.0   038.20  051.07\r"}, subjectAndMuscle());
    inputs.record.setOutputs = {33};
    const std::string report = runReport(inputs);
    // In 05  045.00  1.0   038.20  051.07  33, the fields start at 0, 4, 12, 18, 26 and 34, each
    // after a space, and the loop checks that the column names start at the same offsets.
    const std::string columns = kReportHistoryColumnsWithSet;
    const std::size_t at = report.find(columns + "\r\n");
    ASSERT_NE(at, std::string::npos) << report;
    // Skips the column line and its CR LF to reach the first history line.
    const std::size_t lineStart = at + columns.size() + 2;
    // A history line ends at its lone CR, not at a CR LF.
    const std::string line = report.substr(lineStart, report.find('\r', lineStart) - lineStart);
    EXPECT_EQ(line, "05  045.00  1.0   038.20  051.07  33");
    for (const std::size_t start : {0u, 4u, 12u, 18u, 26u, 34u}) {
        ASSERT_LT(start, columns.size());
        EXPECT_NE(columns[start], ' ') << start;
        EXPECT_NE(line[start], ' ') << start;
        if (start > 0) {
            EXPECT_EQ(columns[start - 1], ' ') << start;
            EXPECT_EQ(line[start - 1], ' ') << start;
        }
    }
}

// A record without a journal, answers, take-backs or population figure says so, and a
// continued run says when it was continued.
TEST(RunReport, TheRecordSaysWhatARunLacks) {
    // A fresh record has no journal name, no start and no answer, and each is printed as words
    // rather than an empty value.
    ReportRecord record{
        .program = "Korvanel 1.0.0", .journalFileName = "", .started = "", .lastAnswer = ""};
    EXPECT_EQ(recordReportBlock(record),
              "RUN:\r\n"
              "Program: Korvanel 1.0.0\r\n"
              "Journal: none\r\n"
              "Started: not yet\r\n"
              "Ended (last answer): no answer yet\r\n"
              "Answers taken back: none\r\n"
              "\r\n");
    // A continued run adds a line with the step and time it continued after. Take-backs are listed
    // in the order given, with response 0 as no MEP.
    record.continuedAt = "2026-12-13 15:02:11-05:00";
    record.continuedAfterStep = 17;
    record.takeBacks = {{.step = 7, .response = 0, .output = 54},
                        {.step = 6, .response = 1, .output = 60}};
    const std::string block = recordReportBlock(record);
    EXPECT_NE(block.find("Continued after step 17: 2026-12-13 15:02:11-05:00\r\n"
                         "Taken back: step 7, no MEP at 54 %MSO\r\n"
                         "Taken back: step 6, MEP at 60 %MSO\r\n"),
              std::string::npos)
        << block;
    // Once take-backs are listed, the none line is gone.
    EXPECT_EQ(block.find("taken back: none"), std::string::npos);
    ReportResult result = fourteenAnswers();
    // With no population figures in the record, the result says so with kReportNoCoverage.
    EXPECT_NE(resultReportBlock(result, record).find(kReportNoCoverage), std::string::npos);
    // Methods 3 and 4 name the raw estimate the population's figures assume.
    record.accuracy = populationAfterFourteen();
    // This time accuracy is set, and switching its method to 3 brings in the raw-estimate clause
    // with rawErrorPercent 10.
    record.accuracy->method = 3;
    record.rawErrorPercent = 10;
    EXPECT_NE(resultReportBlock(result, record)
                  .find("after 14 answers (for a raw estimate within about ±10 % of the "
                        "threshold).\r\n"),
              std::string::npos);
}

// A continued run says so, with or without details, right after the method line.
TEST(RunReport, AContinuedRunSaysWhereItWasInterrupted) {
    ReportInputs plain{"d", "t", 2, "", kTwoSteps};
    // The interruption line follows the method's blank line and has a blank line of its own before
    // HISTORY:.
    plain.continuedAfterStep = 17;
    const std::string report = runReport(plain);
    EXPECT_NE(report.find(kStrategyOfMethod2 +
                          "Continued after an interruption at step 17\r\n\r\nHISTORY:\r\n"),
              std::string::npos)
        << report;
    // Step 0 means the interruption came before any answer, which changes the wording.
    plain.continuedAfterStep = 0;
    EXPECT_NE(runReport(plain).find("Continued after an interruption before the first answer\r\n"),
              std::string::npos);
    ReportInputs detailed = withDetails(plain, subjectAndMuscle());
    detailed.continuedAfterStep = 5;
    // With details, the same line comes just before the SUBJECT AND SESSION block.
    EXPECT_NE(runReport(detailed).find("at step 5\r\n\r\nSUBJECT AND SESSION:"), std::string::npos);
}

TEST(RunReport, DetailsWithLineBreaksLeaveNoBareLineEnd) {
    // The multi-line notes of every detail set must come out with CR LF at each break, never a
    // lone CR or LF.
    const std::string block = detailsReportBlock(everyDetailSet());
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] == '\r') {
            EXPECT_EQ(block[i + 1], '\n') << "lone CR at " << i;
        }
        if (block[i] == '\n') {
            EXPECT_EQ(block[i - 1], '\r') << "bare LF at " << i;
        }
    }
}

TEST(RunReport, EachDetailAloneGetsItsLine) {
    // kDetailFields pairs each RunDetails member, through a pointer to member, with its label and
    // key. Setting one field at a time shows that each gets exactly one line under the heading.
    for (const DetailField& field : kDetailFields) {
        RunDetails details;
        details.*field.member = "x";
        EXPECT_EQ(detailsReportBlock(details),
                  std::string("SUBJECT AND SESSION:\r\n") + field.label + ": x\r\n\r\n")
            << field.key;
    }
}

class MethodReportLineTest : public testing::TestWithParam<MethodLineCase> {};

TEST_P(MethodReportLineTest, NamesTheMethodInCapitals) {
    EXPECT_EQ(methodReportLine(GetParam().input), GetParam().expected);
}

// Methods 1 to 4 have names, while 0 and values outside that range give an empty line, which
// runReport leaves out.
INSTANTIATE_TEST_SUITE_P(
    Methods, MethodReportLineTest,
    testing::Values(
        MethodLineCase{"method_1", 1,
                       "Estimation Method: THRESHOLD ESTIMATION WITHOUT A PRIORI INFORMATION"},
        MethodLineCase{"method_2", 2,
                       "Estimation Method: THRESHOLD ESTIMATION IN THE RANGE FROM 20% TO 80% "
                       "STIMULATOR OUTPUT"},
        MethodLineCase{"method_3", 3, "Estimation Method: REFINEMENT OF A RAW THRESHOLD ESTIMATE"},
        MethodLineCase{"method_4", 4,
                       "Estimation Method: CONFIRMATION OF A GOOD THRESHOLD ESTIMATE"},
        MethodLineCase{"none", 0, ""}, MethodLineCase{"below_range", -1, ""},
        MethodLineCase{"above_range", 5, ""}),
    testing_support::CaseName());

TEST(RunReport, SeparatorIsFortyEightUnderscores) {
    // The separator frames the fixed head above and below the program's name.
    EXPECT_EQ(std::string(kReportSeparator), std::string(48, '_'));
}

// Every line the report writes itself ends in CR LF; the only other line ends are the
// history's lone CRs, passed through untouched.
TEST(RunReport, OwnLinesEndInCrLfHistoryKeepsLoneCr) {
    // Method 3 with the two-step history: the report's own lines end in CR LF, and the history's
    // two lone CRs are the only others.
    const std::string report = runReport({"date", "time", 3, "", kTwoSteps});
    int loneCr = 0;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(report[i - 1], '\r') << "bare LF at " << i;
        }
        // A CR counts as lone when it is the last byte or no LF follows it.
        if (report[i] == '\r' && (i + 1 == report.size() || report[i + 1] != '\n')) ++loneCr;
    }
    EXPECT_EQ(loneCr, 2);
    // The last history line keeps its CR, and the report's closing CR LF follows right after.
    EXPECT_TRUE(report.ends_with("039.93\r\r\n"));
}

}  // namespace
}  // namespace korvanel
