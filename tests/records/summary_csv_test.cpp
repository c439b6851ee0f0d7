#include "records/summary_csv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

const fs::path kJournals = fs::path(KORVANEL_RUNS_TEST_DATA) / "journals";

TEST(SummaryCsv, OneRowPerRunWithItsDetailsAndFinalEstimate) {
    const std::string expected =
        "file,started,subject,session,muscle,muscle_state,hemisphere,criterion,stimulator,coil,"
        "operator,"
        "notes,method,method_name,answers,estimate,lower_bound,upper_bound,run_end,damage,valid,"
        "not_valid_reason,note,session_threshold\n"
        "S016_2026-11-10_080000.csv,2026-11-10 08:00:00,S016,,ADM,,left,,,,,,4,Confirmation of "
        "a good threshold estimate,5,51.51,47.32197945,55.33023915,interrupted,,1,,,\n"
        "S014_2026-11-09_093000.csv,2026-11-09 09:30:00,S014,2,FDI,,left,MEP ≥ 50 µV "
        "peak-to-peak,Stimulator A,figure-of-eight 70 mm,op1,\"after the break,\n\"\"second\"\" "
        "try\",2,Threshold estimation in the range from 20% to 80% stimulator "
        "output,12,30.78,28.926397620000003,32.5521585,interrupted,,1,,,\n"
        "S015_2026-11-03_101500.csv,2026-11-03 10:15:00,S015,1,APB,,right,visible twitch,,,op2,,"
        "3,Refinement of a raw threshold estimate,7,55.26,51.307860059999996,58.98546342,ended,"
        "\"line 16: a row of 9 fields instead of 8: "
        "\"\"4,56.52,57,1,55,01,49.08569805,60.540760...\"\"\",1,,,\n"
        "S014_2026-11-02_091500.csv,2026-11-02 09:15:00,S014,1,FDI,,left,MEP ≥ 50 µV "
        "peak-to-peak,Stimulator A,figure-of-eight 70 mm,op1,first session,2,Threshold "
        "estimation in the range from 20% to 80% stimulator "
        "output,20,53.29,50.973483699999996,55.5542921,ended,,1,,,\n"
        "2026-10-20_140000.csv,2026-10-20 14:00:00,,,,,,,,,,,1,Threshold estimation without a "
        "priori information,8,23.18,21.1525613,24.980274700000002,not recorded,,1,,,\n";
    EXPECT_EQ(summaryCsv(listRuns(kJournals).entries), expected);
}

TEST(SummaryCsv, NoRunsIsTheRowOfNamesAlone) {
    const std::string csv = summaryCsv({});
    EXPECT_EQ(csv.find('\n'), csv.size() - 1);
    EXPECT_TRUE(csv.starts_with("file,started,subject,"));
}

struct CellCase {
    std::string name;
    std::string text;
    std::string cell;
    friend void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }
};

class SpreadsheetText : public testing::TestWithParam<CellCase> {};

// A cell a spreadsheet would read as a formula gets a leading apostrophe; others stay.
TEST_P(SpreadsheetText, NeverAFormula) {
    EXPECT_EQ(spreadsheetText(GetParam().text), GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, SpreadsheetText,
    testing::Values(CellCase{"equals", "=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
                    CellCase{"plus", "+1", "'+1"}, CellCase{"minus", "-2+3", "'-2+3"},
                    CellCase{"at", "@SUM(A1)", "'@SUM(A1)"}, CellCase{"tab", "\tx", "'\tx"},
                    CellCase{"carriage_return", "\rx", "'\rx"}, CellCase{"plain", "S014", "S014"},
                    CellCase{"empty", "", ""}, CellCase{"inner_equals", "a=b", "a=b"},
                    CellCase{"apostrophe", "'quoted", "'quoted"}),
    testing_support::CaseName());

TEST(SummaryCsv, TextCellsAreNeverFormulasAndNumbersStayNumbers) {
    RunEntry entry;
    entry.file = "evil.csv";
    entry.header.method = 2;
    entry.header.caption = "@caption";
    entry.header.details.subject = "=HYPERLINK(\"http://example.invalid\",\"x\")";
    entry.header.details.notes = "-1+2";
    entry.answers = 3;
    entry.estimate = -0.5;
    const std::string csv = summaryCsv({entry});
    const std::string row = csv.substr(csv.find('\n') + 1);
    EXPECT_TRUE(row.starts_with("evil.csv,")) << row;
    EXPECT_NE(row.find(",\"'=HYPERLINK(\"\"http://example.invalid\"\",\"\"x\"\")\","),
              std::string::npos)
        << row;
    EXPECT_NE(row.find(",'-1+2,"), std::string::npos) << row;
    EXPECT_NE(row.find(",'@caption,3,-0.5,"), std::string::npos) << row;
}

}  // namespace
}  // namespace korvanel
