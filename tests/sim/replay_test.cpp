/*
 * Tests replaying a threshold run. replay turns ReplayOptions (method, optional motor threshold,
 * cancel flag, answers, optional seeds) into a ReplayedRun of numbered steps with estimates and a
 * history, and printReplay writes that run as text. Worked series fix the first output and each
 * step's estimate per method. Other tests fix exact printed lines, the newest-first report history
 * and the stage bells. A journal fixture drives a RunSession with answers and take-backs;
 * replayOptionsOf then reads the journal back into ReplayOptions, keeping only the answers that
 * stand, or refuses it with a reason in its out-parameter.
 */
#include "sim/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_continuation.h"
#include "run/run_session.h"
#include "sim/command_line.h"
#include "support/case_name.h"
#include "support/older_journal.h"
#include "support/temporary_folder.h"

namespace korvanel::sim {
namespace {

// Maps 'y' to 1 and any other character to 0, so "nyn" gives 0, 1, 0.
std::vector<int> answersOf(const std::string& keys) {
    std::vector<int> answers;
    for (char k : keys)
        answers.push_back(k == 'y' ? 1 : 0);
    return answers;
}

std::string printed(const ReplayedRun& run) {
    std::ostringstream out;
    printReplay(run, out);
    return out.str();
}

// Splits on newlines without keeping them.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// firstOutput is the first output the method tries; estimates hold one value per answered step,
// compared within 1e-9.
struct SeriesCase {
    std::string name;
    ReplayOptions options;
    double firstOutput;
    std::vector<double> estimates;
    friend void PrintTo(const SeriesCase& c, std::ostream* out) { *out << c.name; }
};

class WorkedSeries : public testing::TestWithParam<SeriesCase> {};

TEST_P(WorkedSeries, GiveTheWindowsEstimates) {
    const SeriesCase& c = GetParam();
    const ReplayedRun run = replay(c.options);
    EXPECT_NEAR(run.firstOutput, c.firstOutput, 1e-9);
    ASSERT_EQ(run.steps.size(), c.estimates.size());
    for (std::size_t i = 0; i < c.estimates.size(); ++i) {
        EXPECT_NEAR(run.steps[i].estimate, c.estimates[i], 1e-9) << "step " << i + 1;
        // Steps must be numbered from 1, in order.
        EXPECT_EQ(run.steps[i].step, static_cast<int>(i) + 1);
    }
}

// clang-format off
const SeriesCase kSeries[] = {
    {.name = "method2_nynyy",
     .options = {.method = 2, .motorThreshold = {}, .cancel = false, .answers = answersOf("nynyy"), .seeds = {}},
     .firstOutput = 45, .estimates = {62.19, 53.24, 57.29, 54.64, 53.04}},
    {.name = "method1_all_failures",
     .options = {.method = 1, .motorThreshold = {}, .cancel = false, .answers = answersOf("nnnnnnn"), .seeds = {}},
     .firstOutput = 37, .estimates = {67, 83.09, 91.11, 95.64, 99.25, 101, 101}},
    {.name = "method1_first_success",
     .options = {.method = 1, .motorThreshold = {}, .cancel = false, .answers = answersOf("y"), .seeds = {}},
     .firstOutput = 37, .estimates = {14}},
    {.name = "method3_from_50",
     .options = {.method = 3, .motorThreshold = 50.0, .cancel = false, .answers = {}, .seeds = {}},
     .firstOutput = 49.75, .estimates = {}},
    {.name = "method4_from_47",
     .options = {.method = 4, .motorThreshold = 47.0, .cancel = false, .answers = {}, .seeds = {}},
     .firstOutput = 46.77, .estimates = {}},
    {.name = "method3_from_10",
     .options = {.method = 3, .motorThreshold = 10.0, .cancel = false, .answers = {}, .seeds = {}},
     .firstOutput = 9.5, .estimates = {}},
    {.name = "method4_cancelled",
     .options = {.method = 4, .motorThreshold = {}, .cancel = true, .answers = {}, .seeds = {}},
     .firstOutput = 45, .estimates = {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Methods, WorkedSeries, testing::ValuesIn(kSeries),
                         testing_support::CaseName());

TEST(Replay, MethodTwoShowsTheEstimateAndIntervalFromStepFour) {
    // Positional fields: method 2, no motor threshold, not cancelled, answers n y n y y, no seeds.
    const ReplayedRun run = replay({2, {}, false, answersOf("nynyy"), {}});
    for (int i = 0; i < 3; ++i) {
        // No MT estimate exists for steps 1 to 3.
        EXPECT_FALSE(run.steps[static_cast<std::size_t>(i)].mtEstimate) << "step " << i + 1;
    }
    const std::string text = printed(run);
    const auto step4 = text.find("Step 4: MEP at 57\n");
    const auto step5 = text.find("Step 5:");
    ASSERT_NE(step4, std::string::npos) << text;
    ASSERT_NE(step5, std::string::npos);
    const std::string fourth = text.substr(step4, step5 - step4);
    // The step-4 block is compared whole: the graph estimate, the next output rounded to 55, the
    // history line, the MT estimate and its interval.
    EXPECT_EQ(fourth,
              "Step 4: MEP at 57\n"
              "  Estimate (graph): 54.64\n"
              "  Next Output to Try: 55\n"
              "  History: 04  057.29  1.0   047.43  060.52\n"
              "  MT Estimate: 54.64\n"
              "  CI: 47.43 - 60.52\n");
    // The first MT Estimate anywhere in the text must be the one at step 4.
    EXPECT_EQ(text.find("  MT Estimate"), text.find("  MT Estimate: 54.64"))
        << "no MT estimate before step 4";
}

TEST(Replay, StartsWithTheMethodSeedsAndFirstOutput) {
    const std::vector<std::string> lines =
        linesOf(printed(replay({3, 50.0, false, answersOf("y"), {}})));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Method 3: Refinement of a raw threshold estimate");
    EXPECT_EQ(lines[1], "Seeds: no MEP at 35, MEP at 65; spread 7");
    EXPECT_EQ(lines[2], "START");
    // The next output is printed as the whole number 50.
    EXPECT_EQ(lines[3], "  Next Output to Try: 50");
    EXPECT_EQ(lines[4], "Step 1: MEP at 50");
}

TEST(Replay, FirstHistoryLineRecordsTheUnroundedOutput) {
    const ReplayedRun run = replay({3, 50.0, false, answersOf("y"), {}});
    ASSERT_EQ(run.steps.size(), 1u);
    // The history line keeps the unrounded first output 49.75, while the recorded output is 50.
    EXPECT_EQ(run.steps[0].historyLine.substr(0, 12), "01  049.75  ");
    EXPECT_EQ(run.steps[0].recordedOutput, 50);
    EXPECT_NE(printed(run).find("  History: 01  049.75  1.0   "), std::string::npos);
}

TEST(Replay, EndsWithTheReportHistoryNewestFirst) {
    // Method 1 with six answers, all 'n'.
    const ReplayedRun run = replay({1, {}, false, answersOf("nnnnnn"), {}});
    const std::vector<std::string> lines = linesOf(printed(run));
    const std::vector<std::string> expected = {
        "HISTORY:",
        "",
        "06  099.25  0.0   090.17  110.93",
        "05  095.64  0.0   087.39  112.10",
        "04  091.11  0.0   083.60  106.18",
        "03  083.09  0.0   081.51  103.58",
        "02  067.00  0.0   084.37  086.95",
        "01  037.00  0.0   086.13  089.81",
    };
    ASSERT_GE(lines.size(), expected.size());
    // Only the last eight lines are compared: the heading, a blank line, and one history line per
    // step, step 6 first.
    const std::vector<std::string> tail(lines.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                        lines.end());
    EXPECT_EQ(tail, expected);
    // The stored history separates lines with a carriage return, so its first 34 characters are
    // the 32 of step 6's line, then '\r', then the first character of step 5's line.
    EXPECT_EQ(run.history.substr(0, 34), "06  099.25  0.0   090.17  110.93\r0");
    // The printout shows the history with plain line breaks only.
    EXPECT_EQ(printed(run).find('\r'), std::string::npos) << "no carriage return on the terminal";
}

TEST(Replay, BellsRingAtTheMethodsStages) {
    // Method 4 from 40 with 28 answers, all 'n'.
    const std::string text = printed(replay({4, 40.0, false, answersOf(std::string(28, 'n')), {}}));
    std::vector<std::string> bells;
    std::string step;
    for (const std::string& line : linesOf(text)) {
        // Remembers the label of the latest step line, so each bell is paired with the step it
        // follows.
        if (line.rfind("Step ", 0) == 0) step = line.substr(0, line.find(':'));
        if (line.rfind("  Bell: ", 0) == 0) bells.push_back(step + " |" + line);
    }
    const std::vector<std::string> expected = {
        "Step 9 |  Bell: stage 1 reached; readouts in colour 255, 0, 0",
        "Step 14 |  Bell: stage 2 reached; readouts in colour 255, 220, 56",
        "Step 28 |  Bell: stage 3 reached; readouts in colour 0, 255, 0",
    };
    // Bells come at steps 9, 14 and 28, each naming its stage and readout colour.
    EXPECT_EQ(bells, expected);
}

}  // namespace
// A journal written by a run in which answers were taken back ('b'), read as a replay.
class JournalReplay : public testing_support::TemporaryFolderTest {
protected:
    // Writes a real journal into the temporary root by driving a RunSession: 'b' takes back the
    // last answer, 'y' answers 1 and any other character 0; the method's fixed seed range is used,
    // or 35 to 65 when it has none.
    std::filesystem::path journalOf(int method, const std::string& given) {
        RunSessionSeams seams;
        seams.journalFolder = [this] { return root; };
        RunSession session(seams);
        session.start(method, [](int m) {
            const SeedRange seeds = fixedSeedRange(m).value_or(SeedRange{35, 65});
            return RunParameters{seeds.lower, seeds.upper, kRunSpread};
        });
        for (char a : given) {
            if (a == 'b')
                session.takeBack();
            else
                session.answer(a == 'y' ? 1 : 0, method);
        }
        return session.journal().path();
    }
};

TEST_F(JournalReplay, TakesTheAnswersThatStandAndTheRecordedSeeds) {
    // Worked take-backs: "ynnyyy", then 'b' drops the last y, then "nyy", then two 'b' drop both
    // y, then "yn", leaving "ynnyynyn".
    const std::filesystem::path file = journalOf(3, "ynnyyybnyybbyn");
    std::string why;
    const std::optional<ReplayOptions> options = replayOptionsOf(readJournalFile(file), why);
    ASSERT_TRUE(options.has_value()) << why;
    EXPECT_EQ(options->method, 3);
    EXPECT_EQ(options->answers, answersOf("ynnyynyn"));
    // The seeds recorded in the journal are carried over.
    ASSERT_TRUE(options->seeds.has_value());
    EXPECT_EQ(options->seeds->lower, 35);
    EXPECT_EQ(options->seeds->upper, 65);

    // The same printout as the run typed in without the answers taken back.
    ReplayOptions typed{3, 50.0, false, answersOf("ynnyynyn"), {}};
    // The replay from the journal must print the same as one typed by hand with method 3, motor
    // threshold 50 and the answers that stand.
    EXPECT_EQ(printed(replay(*options)), printed(replay(typed)));

    // The --journal option reads the file and must give the same answers.
    const Command parsed = parseArguments({"replay", "--journal", file.string()});
    ASSERT_TRUE(std::holds_alternative<ReplayOptions>(parsed));
    EXPECT_EQ(std::get<ReplayOptions>(parsed).answers, options->answers);
}

// A run begun under an older program and continued here, with a take-back, replays whole.
TEST_F(JournalReplay, AContinuedJournalOfAnOlderFormatIsReplayed) {
    // The same journal, rewritten in each of the two older formats.
    for (const int format : {1, 2}) {
        const std::filesystem::path written = journalOf(2, "ynnyy");
        const std::filesystem::path file = root / ("older" + std::to_string(format) + ".csv");
        {
            std::ifstream in(written, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // asFormat rewrites the current journal text into the given older format.
            std::ofstream(file, std::ios::binary) << testing_support::asFormat(text.str(), format);
        }
        RunSession continued;
        const LocalDateTime started{2026, 12, 13, 14, 30, 5};
        // continueRun gives no value on success; the stamp comes from a fixed start time.
        ASSERT_FALSE(
            continueRun(continued, file, readJournalFile(file), plainStamp(started)).has_value());
        continued.answer(0, 2);
        continued.answer(1, 2);
        // The take-back removes the 1, so this session adds n and n, and the whole becomes "ynnyy"
        // plus "nn".
        ASSERT_TRUE(continued.takeBack().has_value());
        continued.answer(0, 2);
        continued.quit();

        std::string why;
        const std::optional<ReplayOptions> options = replayOptionsOf(readJournalFile(file), why);
        ASSERT_TRUE(options.has_value()) << "format " << format << ": " << why;
        EXPECT_EQ(options->answers, answersOf("ynnyynn"));
    }
}

TEST_F(JournalReplay, AJournalWithoutAnswersOrWithDamageIsRefused) {
    std::string why;
    // In "ynbb" both answers are taken back, so no answer stands.
    EXPECT_FALSE(replayOptionsOf(readJournalFile(journalOf(2, "ynbb")), why).has_value());
    EXPECT_NE(why.find("no answer"), std::string::npos) << why;
    const std::filesystem::path damaged = root / "damaged.csv";
    std::filesystem::copy_file(journalOf(2, "yny"), damaged);
    // The appended take-back line does not match the journal's latest answer, so the journal is
    // refused.
    std::ofstream(damaged, std::ios::app) << "# taken back,1\n";
    EXPECT_FALSE(replayOptionsOf(readJournalFile(damaged), why).has_value());
    EXPECT_NE(why.find("not the latest answer"), std::string::npos) << why;
    // Naming a journal and a method together is a usage error.
    const Command both = parseArguments({"replay", "--journal", damaged.string(), "--method", "2"});
    EXPECT_TRUE(std::holds_alternative<UsageError>(both));
}

}  // namespace korvanel::sim
