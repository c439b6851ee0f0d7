/*
 * Checks the CSV summary of recorded runs and the cell escaping behind it. summaryCsv turns the
 * entries of listRuns into a row of column names followed by one row per run. spreadsheetText
 * prepares each text cell so a spreadsheet neither evaluates it nor shows raw control bytes.
 * Inputs come from the shared data folders, from a RunEntry built by hand, or from a journal
 * copied into a temporary folder and damaged there. rowOf parses the summary back into cells keyed
 * by column name, so a test can check single fields without spelling out a whole row.
 */
#include "records/summary_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/file_text.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The build fixes the data root through KORVANEL_RUNS_TEST_DATA, and each test reads a folder
// below it.
const fs::path kData = KORVANEL_RUNS_TEST_DATA;
const fs::path kJournals = kData / "journals";
using testing_support::fileText;
using namespace std::string_literals;

// Each test gets a temporary folder as root, so a damaged journal can be written without touching
// the shared data.
class SummaryFiles : public testing_support::TemporaryFolderTest {};

// Rows come newest start first, from 2026-11-10 down to 2026-10-20. A cell holding a comma or
// quote is wrapped in quotes with its inner quotes doubled, as the S014 notes and the S015 damage
// cell show. Bounds keep every digit of the double, as in 28.926397620000003. The journal whose
// name has no subject leaves subject and the detail columns empty.
TEST(SummaryCsv, OneRowPerRunWithItsDetailsAndFinalEstimate) {
    const std::string expected =
        "file,started,subject,session,muscle,muscle_state,hemisphere,criterion,stimulator,coil,"
        "operator,"
        "notes,method,method_name,answers,estimate,lower_bound,upper_bound,run_end,damage,valid,"
        "not_valid_reason,note,session_threshold\n"
        "S016_2026-11-10_080000.csv,2026-11-10 08:00:00,S016,,ADM,,left,,,,,,4,Confirmation of "
        "a good threshold estimate,5,51.51,47.32197945,55.33023915,interrupted,,1,,,0\n"
        "S014_2026-11-09_093000.csv,2026-11-09 09:30:00,S014,2,FDI,,left,MEP ≥ 50 µV "
        "peak-to-peak,Stimulator A,figure-of-eight 70 mm,op1,\"after the break,\\n\"\"second\"\" "
        "try\",2,Threshold estimation in the range from 20% to 80% stimulator "
        "output,12,30.78,28.926397620000003,32.5521585,interrupted,,1,,,0\n"
        "S015_2026-11-03_101500.csv,2026-11-03 10:15:00,S015,1,APB,,right,visible twitch,,,op2,,"
        "3,Refinement of a raw threshold estimate,7,55.26,51.307860059999996,58.98546342,ended,"
        "\"line 16: a row of 9 fields instead of 8: "
        "\"\"4,56.52,57,1,55,01,49.08569805,60.540760...\"\"\",1,,,0\n"
        "S014_2026-11-02_091500.csv,2026-11-02 09:15:00,S014,1,FDI,,left,MEP ≥ 50 µV "
        "peak-to-peak,Stimulator A,figure-of-eight 70 mm,op1,first session,2,Threshold "
        "estimation in the range from 20% to 80% stimulator "
        "output,20,53.29,50.973483699999996,55.5542921,ended,,1,,,0\n"
        "2026-10-20_140000.csv,2026-10-20 14:00:00,,,,,,,,,,,1,Threshold estimation without a "
        "priori information,8,23.18,21.1525613,24.980274700000002,not recorded,,1,,,0\n";
    // The whole text is compared, so any change to a column's name, order or number format fails
    // here.
    EXPECT_EQ(summaryCsv(listRuns(kJournals).entries), expected);
}

TEST(SummaryCsv, NoRunsIsTheRowOfNamesAlone) {
    const std::string csv = summaryCsv({});
    // The first line feed being the last byte means there is exactly one line, the header, ended
    // by its own line feed.
    EXPECT_EQ(csv.find('\n'), csv.size() - 1);
    EXPECT_TRUE(csv.starts_with("file,started,subject,"));
}

// name labels the test instance through PrintTo and CaseName, text is the input and cell is the
// expected output.
struct CellCase {
    std::string name;
    std::string text;
    std::string cell;
    friend void PrintTo(const CellCase& c, std::ostream* out) { *out << c.name; }
};

class SpreadsheetText : public testing::TestWithParam<CellCase> {};

// A cell a spreadsheet would read as a formula gets a leading apostrophe; a control character,
// a mark that turns the text's direction or a byte that is no UTF-8 is written as an escape,
// as on a terminal; other text stays.
TEST_P(SpreadsheetText, NeverAFormulaNorAControlCharacter) {
    EXPECT_EQ(spreadsheetText(GetParam().text), GetParam().cell);
}

// The cases fix how the two rules meet. A bell before =1+1 is escaped, the cell then starts with a
// backslash, and no apostrophe is added. =A1 followed by a NUL gets both. Here only a leading =,
// +, - or @ draws the apostrophe, so a=b and 'quoted stay as they are, and UTF-8 letters pass
// unchanged. The s suffix makes a std::string, which keeps an embedded NUL that a plain literal
// would stop at.
INSTANTIATE_TEST_SUITE_P(
    Cells, SpreadsheetText,
    testing::Values(CellCase{"equals", "=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
                    CellCase{"plus", "+1", "'+1"}, CellCase{"minus", "-2+3", "'-2+3"},
                    CellCase{"at", "@SUM(A1)", "'@SUM(A1)"}, CellCase{"plain", "S014", "S014"},
                    CellCase{"empty", "", ""}, CellCase{"inner_equals", "a=b", "a=b"},
                    CellCase{"apostrophe", "'quoted", "'quoted"},
                    CellCase{"nul", "coil\0moved"s, "coil\\x00moved"},
                    CellCase{"nul_alone", "\0"s, "\\x00"},
                    CellCase{"escape", "\x1b[31mred", "\\x1b[31mred"},
                    CellCase{"bell", "ring\x07", "ring\\x07"},
                    CellCase{"carriage_return", "\rx", "\\rx"},
                    CellCase{"line_feed", "one\ntwo", "one\\ntwo"}, CellCase{"tab", "\tx", "\\tx"},
                    CellCase{"delete", "a\x7f", "a\\x7f"},
                    CellCase{"right_to_left_override",
                             "S\xe2\x80\xae"
                             "410",
                             "S\\u202e"
                             "410"},
                    CellCase{"formula_after_a_control", "\x07=1+1", "\\x07=1+1"},
                    CellCase{"formula_holding_a_control", "=A1\0"s, "'=A1\\x00"},
                    CellCase{"minus_with_a_line_feed", "-1\n", "'-1\\n"},
                    CellCase{"stray_byte", "a\xff", "a\\xff"},
                    CellCase{"non_ascii_stays", "Zo\xc3\xab \xc2\xb5V", "Zo\xc3\xab \xc2\xb5V"}),
    testing_support::CaseName());

// Subject, notes and caption hold text a spreadsheet would evaluate, while answers and estimate
// must stay plain numbers even when negative.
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
    // The subject holds quotes and a comma, so after the apostrophe the CSV layer wraps the cell
    // in quotes and doubles each inner quote.
    EXPECT_NE(row.find(",\"'=HYPERLINK(\"\"http://example.invalid\"\",\"\"x\"\")\","),
              std::string::npos)
        << row;
    EXPECT_NE(row.find(",'-1+2,"), std::string::npos) << row;
    // The caption lands in method_name, just before answers 3 and estimate -0.5, which gets no
    // apostrophe although it starts with a minus.
    EXPECT_NE(row.find(",'@caption,3,-0.5,"), std::string::npos) << row;
}

// A journal damaged by a raw NUL byte, an escape and a bell in a row: the summary's damage cell
// names the line with the bytes escaped, and no control character reaches any cell (the only
// line feeds end the rows).
TEST_F(SummaryFiles, NoControlCharacterReachesACell) {
    std::string text = fileText(kJournals / "S014_2026-11-02_091500.csv");
    // Searching for a line feed before "5," anchors the match at the start of a row. row + 3 is
    // just past that comma.
    const std::size_t row = text.find("\n5,");
    ASSERT_NE(row, std::string::npos);
    // The s suffix is needed so the NUL is inserted together with the bytes after it.
    text.insert(row + 3, "\0\x1b]0;x\x07"s);
    const fs::path journal = root / "S014_2026-11-02_091500.csv";
    // Binary mode writes the bytes unchanged. The stream is a temporary, so it is closed and
    // flushed before listRuns reads the file.
    std::ofstream(journal, std::ios::binary) << text;
    // These marks show up in the last four columns as 0, the reason with its CR LF, the note with
    // its escape, and 1, as checked below.
    ASSERT_EQ(writeMarks(journal, {true, "coil moved\r\nagain", "note\x1b[2J", true}),
              std::nullopt);

    const std::string csv = summaryCsv(listRuns(root).entries);
    // The two line feeds end the header and the one run, so the CR LF inside the reason must not
    // start a line of its own.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    for (const char c : csv) {
        // The cast keeps UTF-8 bytes, which are 0x80 or more, from reading as negative chars and
        // failing the check.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || c == '\n') << "byte " << int(byte) << " in\n" << csv;
    }
    EXPECT_NE(csv.find("\\x00\\x1b]0;x\\x07"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",0,coil moved\\r\\nagain,note\\x1b[2J,1\n"), std::string::npos) << csv;
}

// The cells of one row by their column names.
std::map<std::string, std::string> rowOf(const std::string& csv, const std::string& file) {
    // Splits one physical line into cells. A comma outside quotes ends a cell, a quote toggles
    // quoting, and a doubled quote inside quotes is one literal quote, so a,"b,""c""",d gives a,
    // b,"c" and d. Lines come from getline, so this relies on cells holding no raw line feed.
    const auto cells = [](const std::string& line) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        // The last cell has no comma after it, so it is added here, and an empty line gives one
        // empty cell.
        fields.push_back(field);
        return fields;
    };
    std::istringstream lines(csv);
    std::string line;
    // The first line gives the column names that key the returned map.
    std::getline(lines, line);
    const std::vector<std::string> names = cells(line);
    while (std::getline(lines, line)) {
        // Appending the comma matches the whole file cell rather than a prefix of a longer name,
        // and the first matching row wins.
        if (!line.starts_with(file + ",")) continue;
        const std::vector<std::string> values = cells(line);
        std::map<std::string, std::string> row;
        // Names and values are paired up to the shorter of the two, so a short row leaves its last
        // names out of the map, and at() on them throws.
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            row[names[i]] = values[i];
        return row;
    }
    // When no row matches the file, the result is an empty map, which callers assert against.
    return {};
}

// One subject's runs of one morning: FDI at rest, FDI active, APB at rest, FDI at rest again;
// the first FDI and the APB run marked as their session's thresholds.
TEST(SummaryCsv, KeepsRestAndActiveApartWithTheStartsUtcOffset) {
    const std::string csv = summaryCsv(listRuns(kData / "rest_and_active").entries);
    struct Expected {
        const char* file;
        const char* started;
        const char* muscle;
        const char* state;
        const char* estimate;
        const char* sessionThreshold;
    };
    // clang-format off
    const Expected expected[] = {
        {.file = "S020_2027-03-04_091000.csv", .started = "2027-03-04 09:10:00+01:00",
         .muscle = "FDI", .state = "rest",   .estimate = "45.72", .sessionThreshold = "1"},
        {.file = "S020_2027-03-04_092500.csv", .started = "2027-03-04 09:25:00+01:00",
         .muscle = "FDI", .state = "active", .estimate = "33.61", .sessionThreshold = "0"},
        {.file = "S020_2027-03-04_094000.csv", .started = "2027-03-04 09:40:00+01:00",
         .muscle = "APB", .state = "rest",   .estimate = "51.88", .sessionThreshold = "1"},
        {.file = "S020_2027-03-04_095500.csv", .started = "2027-03-04 09:55:00+01:00",
         .muscle = "FDI", .state = "rest",   .estimate = "46.71", .sessionThreshold = "0"},
    };
    // clang-format on
    for (const Expected& e : expected) {
        // rowOf keys cells by name, so these checks hold whatever the row order and the columns in
        // between.
        const auto row = rowOf(csv, e.file);
        ASSERT_FALSE(row.empty()) << e.file << "\n" << csv;
        EXPECT_EQ(row.at("started"), e.started) << e.file;
        EXPECT_EQ(row.at("muscle"), e.muscle) << e.file;
        EXPECT_EQ(row.at("muscle_state"), e.state) << e.file;
        EXPECT_EQ(row.at("estimate"), e.estimate) << e.file;
        EXPECT_EQ(row.at("session_threshold"), e.sessionThreshold) << e.file;
    }
    // A journal written before starts had their offset has none, and is given none.
    EXPECT_EQ(
        rowOf(summaryCsv(listRuns(kJournals).entries), "S016_2026-11-10_080000.csv").at("started"),
        "2026-11-10 08:00:00");
}

}  // namespace
}  // namespace korvanel
