/*
 * Checks the population accuracy table. The tests cover the shape of the shipped table and the
 * step counts read from it. They check that its text reads back unchanged in locales with foreign
 * number formats, and that broken texts are refused with their line. They also cover the target
 * lookup and the words and sentences built from a row. The helpers evenRow and smallTable build
 * rows and a three-row table, which later tests serialize, edit or query.
 */
#include "run/population_accuracy.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/case_name.h"
#include "support/process_locale.h"

namespace korvanel {
namespace {

using testing_support::kForeignNumberLocales;
using testing_support::ProcessLocale;

// A row whose |errors| at the shares rise evenly from `lowest` to `highest`.
AccuracyRow evenRow(int method, int step, double lowest, double highest, double coverage = 0.9) {
    // The error list is a straight line from lowest to highest over the shares, which lie 0.05
    // apart, so index k is share 0.05·(k+1). For example, evenRow(1, 1, 1, 20) steps by (20−1)/19
    // = 1 and gives errors 1, 2, …, 20.
    AccuracyRow row{.method = method, .step = step, .coverage = coverage};
    for (int k = 0; k < kAccuracyShareCount; ++k) {
        row.errorWithin[static_cast<std::size_t>(k)] =
            lowest + (highest - lowest) * k / (kAccuracyShareCount - 1);
    }
    // Index 9 is share 0.5, so the median matches the middle of the sorted errors and sits between
    // indices 8 and 10.
    row.medianError = row.errorWithin[9];
    return row;
}

AccuracyTable smallTable() {
    return {.command = "korvanel-sim accuracy-table --subjects 3 --seed 7",
            .subjects = 3,
            .seed = 7,
            .rawErrorPercent = 10,
            .rows = {evenRow(1, 1, 1, 20), evenRow(1, 2, 0.5, 9.25), evenRow(2, 1, 0.125, 3)}};
}

TEST(PopulationAccuracy, TheShippedTableHoldsEveryMethodAndStepOfTheFullPopulation) {
    const AccuracyTable& table = shippedAccuracyTable();
    EXPECT_EQ(table.command, "korvanel-sim accuracy-table --subjects 25000 --seed 1");
    EXPECT_EQ(table.subjects, 25000);
    EXPECT_EQ(table.seed, 1u);
    EXPECT_EQ(table.rawErrorPercent, 10);
    // Four methods of 51 steps each, with no row missing.
    ASSERT_EQ(table.rows.size(), 4u * 51u);
    for (int method = 1; method <= 4; ++method) {
        EXPECT_EQ(table.lastStep(method), 51) << method;
        for (int step = 1; step <= 51; ++step) {
            const AccuracyRow* row = table.row(method, step);
            ASSERT_NE(row, nullptr) << method << " " << step;
            // The median lies between the shares 0.45 and 0.55 of the sorted errors.
            EXPECT_LE(row->errorWithin[8], row->medianError);
            // Index 17 used below is share 0.9, the "9 of 10" figure.
            EXPECT_GE(row->errorWithin[10], row->medianError);
        }
        // More answers, closer estimates: a long run is far better than a short one.
        EXPECT_LT(table.row(method, 50)->errorWithin[17],
                  table.row(method, 5)->errorWithin[17] / 2);
    }
    // Method 0 and step 52 lie outside the table, so the lookup gives nullptr instead of a row.
    EXPECT_EQ(table.row(0, 1), nullptr);
    EXPECT_EQ(table.row(1, 52), nullptr);
}

// The figures of the README's MEP-model section: 9 subjects in 10 within ±5 % after 14, 14, 12
// and 12 answers, within ±3 % after 33, 32, 30 and 31.
TEST(PopulationAccuracy, TheShippedTableGivesTheAnswersTheReadmeQuotes) {
    const AccuracyTable& table = shippedAccuracyTable();
    const std::array<int, 4> withinFive = {14, 14, 12, 12};
    const std::array<int, 4> withinThree = {33, 32, 30, 31};
    for (int method = 1; method <= 4; ++method) {
        const auto m = static_cast<std::size_t>(method - 1);
        // A target is an error bound in percent plus the share of subjects that must fall within
        // it.
        EXPECT_EQ(stepMeetingTarget(table, method, {5, 0.9}), withinFive[m]) << method;
        EXPECT_EQ(stepMeetingTarget(table, method, {3, 0.9}), withinThree[m]) << method;
    }
}

TEST(PopulationAccuracy, TheTextReadsBackAsTheSameTableInEveryLocale) {
    const AccuracyTable& shipped = shippedAccuracyTable();
    for (const char* name : kForeignNumberLocales) {
        const ProcessLocale locale(name);
        for (const AccuracyTable& table : {shipped, smallTable()}) {
            // Writing and parsing under each foreign locale must give back an equal table, so
            // neither step follows the process locale's decimal separator.
            const auto parsed = parseAccuracyTable(accuracyTableText(table));
            ASSERT_TRUE(std::holds_alternative<AccuracyTable>(parsed))
                << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<AccuracyTable>(parsed), table);
        }
        // The first ".125" must sit one character after the first "0.125". This holds only if
        // 0.125 is written with a leading zero and a point.
        EXPECT_EQ(accuracyTableText(smallTable()).find(".125"),
                  accuracyTableText(smallTable()).find("0.125") + 1);
    }
}

// Only the first match of `from` in the small table's text is replaced. `problem` need only occur
// somewhere in the refusal message.
struct BrokenTableCase {
    std::string name;
    std::string from;  // text of the small table's text replaced ...
    std::string to;    // ... by this
    std::string problem;
    friend void PrintTo(const BrokenTableCase& c, std::ostream* out) { *out << c.name; }
};

class BrokenTableTest : public testing::TestWithParam<BrokenTableCase> {};

// Every text that is not a whole table is refused with the line and the reason.
TEST_P(BrokenTableTest, IsRefusedWithItsLine) {
    std::string text = accuracyTableText(smallTable());
    const std::size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    const auto parsed = parseAccuracyTable(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(GetParam().problem), std::string::npos)
        << std::get<std::string>(parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BrokenTableTest,
    testing::Values(BrokenTableCase{.name = "another_file",
                                    .from = "accuracy,1",
                                    .to = "accuracy,2",
                                    .problem = "line 1: not a Korvanel"},
                    BrokenTableCase{.name = "no_subjects",
                                    .from = "# subjects,3",
                                    .to = "# subjects,0",
                                    .problem = "line 3: no subject count"},
                    BrokenTableCase{.name = "seed_not_a_number",
                                    .from = "# seed,7",
                                    .to = "# seed,7x",
                                    .problem = "line 4: no seed"},
                    BrokenTableCase{.name = "raw_error_too_large",
                                    .from = "# raw error,10",
                                    .to = "# raw error,1000",
                                    .problem = "line 5"},
                    BrokenTableCase{.name = "columns",
                                    .from = "median_abs_error_pct",
                                    .to = "median",
                                    .problem = "line 6: the columns"},
                    BrokenTableCase{.name = "method_five",
                                    .from = "\n2,1,",
                                    .to = "\n5,1,",
                                    .problem = "line 9: the method"},
                    BrokenTableCase{.name = "step_skipped",
                                    .from = "\n1,2,",
                                    .to = "\n1,3,",
                                    .problem = "line 8: the rows are not"},
                    BrokenTableCase{.name = "method_back",
                                    .from = "\n2,1,",
                                    .to = "\n1,1,",
                                    .problem = "line 9: the rows are not"},
                    BrokenTableCase{.name = "coverage_above_one",
                                    .from = "\n1,1,0.9,",
                                    .to = "\n1,1,1.5,",
                                    .problem = "line 7: the coverage"},
                    BrokenTableCase{.name = "errors_falling",
                                    .from = ",20\n",
                                    .to = ",0.5\n",
                                    .problem = "line 7: the error of share 20"},
                    BrokenTableCase{.name = "a_field_more",
                                    .from = ",20\n",
                                    .to = ",20,21\n",
                                    .problem = "line 7: has 25 fields"},
                    BrokenTableCase{
                        .name = "no_rows", .from = "1,1,", .to = "", .problem = "line 7"}),
    testing_support::CaseName());

TEST(PopulationAccuracy, AnEmptyOrHugeTextIsRefused) {
    EXPECT_TRUE(std::holds_alternative<std::string>(parseAccuracyTable("")));
    std::string text = accuracyTableText(smallTable());
    for (int i = 0; i < 300; ++i)
        text += "1,1,0.5,1" + std::string(20, ',') + "\n";
    // 300 extra rows of 24 fields each push the text past 210 lines. That limit is the five header
    // lines, the column line and the 4 × 51 = 204 rows of a full table. This refusal gives no line
    // number.
    EXPECT_EQ(std::get<std::string>(parseAccuracyTable(text)), "more than 210 lines");
}

TEST(PopulationAccuracy, ATargetCountsFromTheStepItHoldsFromOn) {
    AccuracyTable table = smallTable();
    // Method 1: ±5 % in 9 of 10 is met at step 2 only (20 at step 1, 9.25 at step 2 for the
    // highest share; the share 0.9 lies below).
    EXPECT_EQ(stepMeetingTarget(table, 1, {9.25, 1}), 2);
    // At share 1 (index 19), step 1 has error 20 and step 2 has 9.25. So 9.25 is first met at step
    // 2 and 20 is met from step 1 on.
    EXPECT_EQ(stepMeetingTarget(table, 1, {20, 1}), 1);
    // Share 0.05 is index 0, with error 1 at step 1 and 0.5 at step 2, so a bound of 0.5 is met at
    // step 2 only.
    EXPECT_EQ(stepMeetingTarget(table, 1, {0.5, 0.05}), 2);
    EXPECT_EQ(stepMeetingTarget(table, 1, {9, 1}), std::nullopt);
    // Met at step 1, lost at step 2, met again at step 3: it counts from step 3.
    table.rows.insert(table.rows.begin() + 2, evenRow(1, 3, 0.5, 5));
    // Step 2 now reaches 30 at share 1 while steps 1 and 3 stay within 25. The step counted is the
    // start of the last unbroken run of steps that hold the target.
    table.rows[1] = evenRow(1, 2, 0.5, 30);
    EXPECT_EQ(stepMeetingTarget(table, 1, {25, 1}), 3);
    EXPECT_EQ(stepMeetingTarget(table, 3, {25, 1}), std::nullopt);  // no rows of method 3
    // Targets that cannot be looked up.
    EXPECT_EQ(stepMeetingTarget(table, 1, {25, 0.93}), std::nullopt);
    EXPECT_EQ(stepMeetingTarget(table, 1, {0.4, 1}), std::nullopt);
    // 51 lies above every error in the table and still gives no step, so the size of the bound is
    // checked before any lookup.
    EXPECT_EQ(stepMeetingTarget(table, 1, {51, 1}), std::nullopt);
}

struct WordsCase {
    std::string name;
    double share;
    std::string words;
    friend void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.name; }
};

class ShareWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(ShareWordsTest, CountsSubjects) {
    // Shares on the grid are named as small fractions, 0.5 and 1 as words, and any other share as
    // a whole percent.
    EXPECT_EQ(shareWords(GetParam().share), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Shares, ShareWordsTest,
                         testing::Values(WordsCase{"half", 0.5, "half"},
                                         WordsCase{"nine_in_ten", 0.9, "9 of 10"},
                                         WordsCase{"three_in_four", 0.75, "3 of 4"},
                                         WordsCase{"four_in_five", 0.8, "4 of 5"},
                                         WordsCase{"nineteen_in_twenty", 0.95, "19 of 20"},
                                         WordsCase{"one_in_twenty", 0.05, "1 of 20"},
                                         WordsCase{"all", 1, "all"},
                                         WordsCase{"off_the_grid", 0.93, "93 %"}),
                         testing_support::CaseName());

TEST(PopulationAccuracy, TheLinesSayWhatTheFiguresAreInEveryLocale) {
    AccuracyRow row = evenRow(2, 14, 0.1, 10);
    // Share 0.9 is given 4.87, which is shown as ±4.9. The median 1.75 is shown as ±1.8, and
    // coverage 0.9275 rounds to 93 %.
    row.errorWithin[17] = 4.87;
    row.medianError = 1.75;
    row.coverage = 0.9275;
    for (const char* name : kForeignNumberLocales) {
        const ProcessLocale locale(name);
        const AccuracyLines lines = accuracyLines(row);
        EXPECT_EQ(lines.accuracy,
                  "After 14 answers: 9 of 10 subjects within \u00b14.9 %, half within \u00b11.8 %");
        EXPECT_EQ(lines.coverage,
                  "Population figures, not this subject's: the CI held the true MT in 93 %");
        EXPECT_EQ(targetText({2.5, 0.95}), "\u00b12.5 % in 19 of 20 subjects");
    }
    row.step = 1;
    // A single step takes the singular "answer".
    EXPECT_EQ(accuracyLines(row).accuracy.substr(0, 16), "After 1 answer: ");
    EXPECT_EQ(errorPercentText(5), "5");
    // Figures keep one decimal and drop a trailing ".0", so 4.96 rounds to 5.0 and is shown as
    // "5". A tiny error such as 0.02 is shown as 0.1, never as 0.
    EXPECT_EQ(errorPercentText(4.96), "5");
    EXPECT_EQ(errorPercentText(12.34), "12.3");
    EXPECT_EQ(errorPercentText(0.02), "0.1");
}

TEST(PopulationAccuracy, TheReportSentenceNamesTheCoverageAndTheRawEstimate) {
    AccuracyRow row = evenRow(4, 20, 0.1, 10, 0.9265);
    // Coverage 0.9265 is shown as 93 %, and the second argument gives the ±10 % of the raw
    // estimate.
    const std::string sentence = intervalSentence(row, 10);
    EXPECT_NE(sentence.find("held the true threshold in 93 % of subjects after 20 answers (for a "
                            "raw estimate within about \u00b110 % of the threshold)."),
              std::string::npos)
        << sentence;
    row.method = 2;
    // For method 2 the sentence has no raw-estimate clause.
    EXPECT_EQ(intervalSentence(row, 10).find("raw estimate"), std::string::npos);
}

}  // namespace
}  // namespace korvanel
