// The run session without a window: START, answers, Reset, the keys the preferences change
// during a run, the journal and the report's inputs.

#include "run/run_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "run/readouts.h"
#include "support/case_name.h"
#include "support/file_faults.h"
#include "support/file_text.h"
#include "support/run_parameters.h"
#include "support/same_run.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

using testing_support::fileText;
using testing_support::parametersOf;

namespace fs = std::filesystem;

constexpr LocalDateTime kStart{2026, 12, 13, 14, 30, 5};
constexpr int kSuccessKey = '1';
constexpr int kFailureKey = '0';

// A clock that counts its readings and gives kStart with the window's kind of long forms.
struct CountingClock {
    int readings = 0;
    RunStamp operator()() {
        ++readings;
        return {kStart, "Sunday, 13 December 2026", "14:30:05 CET"};
    }
};

RunSessionSeams seamsWith(CountingClock& clock, std::optional<fs::path> folder = std::nullopt) {
    RunSessionSeams seams;
    if (folder) seams.journalFolder = [folder] { return *folder; };
    seams.clock = [&clock] { return clock(); };
    return seams;
}

// The parameters START takes for a method, as the main window's hidden fields give them.
double start(RunSession& session, int method) {
    return session.start(method, parametersOf).value_or(-1);
}

// Answers 'y' (MEP) and 'n' (none) by their keys, as the main window forwards a key release.
std::vector<StepResult> answerKeys(RunSession& session, int method, const std::string& answers) {
    std::vector<StepResult> steps;
    for (char yn : answers) {
        const KeyMeaning meaning = session.meaningOf(yn == 'y' ? kSuccessKey : kFailureKey);
        EXPECT_NE(meaning, KeyMeaning::ignored);
        const auto step = session.answer(meaning == KeyMeaning::success ? 1 : 0, method);
        EXPECT_TRUE(step.has_value());
        if (step) steps.push_back(*step);
    }
    return steps;
}

std::size_t linesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class SessionTest : public testing_support::TemporaryFolderTest {
protected:
    CountingClock clock;
};

// --- START ---

struct StartCase {
    std::string name;
    int method;
    double firstOutput;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class SessionStart : public SessionTest, public testing::WithParamInterface<StartCase> {};

TEST_P(SessionStart, IsUnderWayBeforeItAsksForTheParametersAndGivesTheFirstOutput) {
    const StartCase& c = GetParam();
    RunSession session(seamsWith(clock));
    ASSERT_TRUE(session.isReady());
    int asked = 0;
    const std::optional<double> first = session.start(c.method, [&](int method) {
        ++asked;
        EXPECT_EQ(method, c.method);
        // A dialog open here, and the preferences read behind it, see the run under way.
        EXPECT_TRUE(session.isUnderWay());
        EXPECT_EQ(clock.readings, 1);
        return parametersOf(method);
    });
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, c.firstOutput);
    EXPECT_EQ(session.run().teststim, c.firstOutput);
    EXPECT_EQ(session.run().outputToTry, c.firstOutput);
    EXPECT_EQ(session.run().stepnum, 0);
    EXPECT_TRUE(session.isUnderWay());
    EXPECT_FALSE(session.isReady());
    EXPECT_EQ(session.mydate(), "Sunday, 13 December 2026");
    EXPECT_EQ(session.mytime(), "14:30:05 CET");
}

// clang-format off
const StartCase kStartCases[] = {
    {.name = "method1", .method = 1, .firstOutput = 37},
    {.name = "method2", .method = 2, .firstOutput = 45},
    {.name = "method3_from_50", .method = 3, .firstOutput = 49.75},
    {.name = "method4_seeds_35_65", .method = 4, .firstOutput = 49.75},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Methods, SessionStart, testing::ValuesIn(kStartCases),
                         testing_support::CaseName());

TEST_F(SessionTest, StartDuringARunChangesNothing) {
    RunSession session(seamsWith(clock, root));
    start(session, 2);
    answerKeys(session, 2, "nyny");
    const std::string history = session.history();
    const fs::path journal = session.journal().path();
    bool asked = false;
    EXPECT_FALSE(session
                     .start(1,
                            [&](int) {
                                asked = true;
                                return parametersOf(1);
                            })
                     .has_value());
    EXPECT_FALSE(asked);
    EXPECT_EQ(clock.readings, 1);
    EXPECT_EQ(session.run().stepnum, 4);
    EXPECT_EQ(session.history(), history);
    EXPECT_EQ(session.journal().path(), journal);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

// --- Answers ---

TEST_F(SessionTest, AnswersGoInFrontOfTheHistoryWithTheirNumbers) {
    RunSession session(seamsWith(clock));
    start(session, 2);
    const std::vector<StepResult> steps = answerKeys(session, 2, "nyny");
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].shownOutput, 45);
    EXPECT_EQ(steps[3].step, 4);
    EXPECT_EQ(steps[3].mtEstimate, "MT Estimate: 54.64");
    EXPECT_EQ(steps[3].confidence, "CI: 47.43 - 60.52");
    EXPECT_EQ(session.history(), steps[3].historyLine + steps[2].historyLine +
                                     steps[1].historyLine + steps[0].historyLine);
    EXPECT_EQ(session.run().stepnum, 4);
}

TEST_F(SessionTest, KeysChangedDuringARunCountFromTheNextAnswer) {
    RunSession session(seamsWith(clock));
    start(session, 2);
    EXPECT_EQ(session.meaningOf('y'), KeyMeaning::ignored);
    answerKeys(session, 2, "ny");
    // The preferences are read during the run: other keys, the run stays under way.
    session.keys = {.successkey = 'y', .failkey = 'n'};
    EXPECT_TRUE(session.isUnderWay());
    EXPECT_EQ(session.meaningOf('y'), KeyMeaning::success);
    EXPECT_EQ(session.meaningOf('n'), KeyMeaning::failure);
    EXPECT_EQ(session.meaningOf(kSuccessKey), KeyMeaning::ignored);
    session.keys.failall = true;
    EXPECT_EQ(session.meaningOf(kSuccessKey), KeyMeaning::failure);
}

TEST_F(SessionTest, AFullRunTakesNoFurtherAnswer) {
    RunSession session(seamsWith(clock, root));
    start(session, 1);
    answerKeys(session, 1, std::string(PestRun::kMaxSteps, 'y'));
    EXPECT_FALSE(session.hasRoomForStep());
    const std::string history = session.history();
    const std::string journal = fileText(session.journal().path());
    EXPECT_FALSE(session.answer(1, 1).has_value());
    EXPECT_EQ(session.run().stepnum, PestRun::kMaxSteps);
    EXPECT_EQ(session.history(), history);
    EXPECT_EQ(fileText(session.journal().path()), journal);
}

TEST_F(SessionTest, BellsRingOncePerRunAndAgainAfterReset) {
    RunSession session(seamsWith(clock));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        start(session, 1);
        std::vector<int> bellSteps;
        for (const StepResult& step : answerKeys(session, 1, std::string(31, 'n'))) {
            for (bool bell : step.cue.bellsToRing) {
                if (bell) bellSteps.push_back(step.step);
            }
        }
        EXPECT_EQ(bellSteps, (std::vector<int>{12, 17, 31}));
        session.reset();
    }
}

// --- Reset ---

TEST_F(SessionTest, ResetMakesTheSessionReadyAndKeepsTheTrialLog) {
    RunSession session(seamsWith(clock, root));
    start(session, 2);
    answerKeys(session, 2, "nynynynynyny");  // 12 steps: the first bell has rung
    const PestRun before = session.run();

    session.reset();
    EXPECT_TRUE(session.isReady());
    EXPECT_EQ(session.run().stepnum, 0);
    EXPECT_EQ(session.run().mybeep, (std::array<bool, 3>{}));
    EXPECT_EQ(session.history(), "");
    // What Reset leaves alone.
    EXPECT_EQ(session.run().outputToTry, before.outputToTry);
    EXPECT_EQ(session.run().mysetting, before.mysetting);
    EXPECT_EQ(session.run().estimate, before.estimate);
    EXPECT_EQ(session.run().engine.nrstimulus, 14);
    EXPECT_EQ(session.mydate(), "Sunday, 13 December 2026");

    // Twice is once.
    session.reset();
    EXPECT_TRUE(session.isReady());
    EXPECT_EQ(session.run().stepnum, 0);
    EXPECT_EQ(session.run().engine.nrstimulus, 14);
}

TEST_F(SessionTest, AnswersAfterResetExtendTheLogAndTheJournalFromStepOne) {
    RunSession session(seamsWith(clock, root));
    start(session, 2);
    answerKeys(session, 2, "nyny");
    const double next = session.run().outputToTry;
    const fs::path journal = session.journal().path();
    const std::size_t linesBefore = linesIn(fileText(journal));

    session.reset();
    const std::vector<StepResult> after = answerKeys(session, 2, "y");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].step, 1);
    EXPECT_EQ(after[0].shownOutput, next);
    EXPECT_EQ(session.run().engine.nrstimulus, 7);
    EXPECT_TRUE(session.isReady());
    EXPECT_EQ(session.journal().path(), journal);
    EXPECT_GT(linesIn(fileText(journal)), linesBefore);
    EXPECT_TRUE(fileText(journal).ends_with("\n"));
}

TEST_F(SessionTest, AnswersBeforeTheFirstStartAreRecordedWithoutAJournal) {
    RunSession session(seamsWith(clock, root));
    const std::vector<StepResult> steps = answerKeys(session, 2, "y");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].step, 1);
    EXPECT_TRUE(session.isReady());
    EXPECT_TRUE(session.journal().path().empty());
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_EQ(clock.readings, 0);
}

// --- The journal ---

TEST_F(SessionTest, EveryAnswerIsInTheJournalWhenItHasBeenTaken) {
    RunSession session(seamsWith(clock, root / "runs"));
    start(session, 3);
    ASSERT_TRUE(session.journal().isWriting());
    EXPECT_EQ(session.journal().path(), root / "runs" / "2026-12-13_143005.csv");
    const std::size_t headerLines = linesIn(fileText(session.journal().path()));
    for (int i = 1; i <= 5; ++i) {
        answerKeys(session, 3, i % 2 ? "y" : "n");
        EXPECT_EQ(linesIn(fileText(session.journal().path())), headerLines + i);
    }
    EXPECT_NE(fileText(session.journal().path()).find("# method,3,"), std::string::npos);
    EXPECT_NE(fileText(session.journal().path()).find("# seed outputs,35,65\n"), std::string::npos);
}

TEST_F(SessionTest, EachStartBeginsAJournalOfItsOwn) {
    RunSession session(seamsWith(clock, root));
    start(session, 2);
    answerKeys(session, 2, "yn");
    const fs::path first = session.journal().path();
    session.reset();
    start(session, 2);
    EXPECT_NE(session.journal().path(), first);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(SessionTest, WithoutAJournalFolderNothingIsWritten) {
    RunSession session(seamsWith(clock));
    start(session, 2);
    answerKeys(session, 2, "nyny");
    EXPECT_FALSE(session.journal().isWriting());
    EXPECT_TRUE(session.journal().path().empty());
    EXPECT_FALSE(session.takeJournalFailureMessage().has_value());
}

TEST_F(SessionTest, AJournalThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
    const fs::path notAFolder = root / "runs";
    std::ofstream(notAFolder) << "a file where the folder should be";
    RunSession session(seamsWith(clock, notAFolder));
    start(session, 2);
    const std::optional<std::string> message = session.takeJournalFailureMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(notAFolder.string()), std::string::npos);
    EXPECT_EQ(answerKeys(session, 2, "nyny").size(), 4u);
    EXPECT_FALSE(session.takeJournalFailureMessage().has_value());
    EXPECT_EQ(session.run().stepnum, 4);
}

TEST_F(SessionTest, ResetAndQuitEndTheJournalAndAnswersAfterResetGoOnIntoIt) {
    RunSession session(seamsWith(clock, root));
    start(session, 2);
    answerKeys(session, 2, "ny");
    const fs::path file = session.journal().path();
    session.reset();
    EXPECT_TRUE(fileText(file).ends_with("# ended,2026-12-13 14:30:05,reset\n"));
    answerKeys(session, 2, "y");
    session.quit();
    const Journal journal = readJournalFile(file);
    EXPECT_FALSE(journal.isDamaged());
    EXPECT_TRUE(journal.ended());
    ASSERT_EQ(journal.segments.size(), 2u);
    EXPECT_EQ(journal.segments[0].rows.size(), 2u);
    EXPECT_EQ(journal.segments[0].end->why, "reset");
    EXPECT_EQ(journal.segments[1].rows.size(), 1u);
    EXPECT_EQ(journal.segments[1].rows[0].step, 1);
    EXPECT_EQ(journal.segments[1].end->why, "quit");
}

TEST_F(SessionTest, StartTakesTheDetailsForItsRunAndTheyDoNotChangeMidway) {
    RunSession session(seamsWith(clock, root));
    session.details.subject = "S014";
    session.details.notes = "left, then \"right\"\nsecond line";
    start(session, 2);
    EXPECT_EQ(session.runDetails(), session.details);
    EXPECT_TRUE(session.journal().path().filename().string().starts_with("S014_"));

    // Details changed during the run are for the next one.
    const RunDetails ofTheRun = session.details;
    session.details.subject = "S015";
    answerKeys(session, 2, "yn");
    EXPECT_EQ(session.runDetails(), ofTheRun);
    EXPECT_EQ(readJournalFile(session.journal().path()).header.details, ofTheRun);
    EXPECT_EQ(session.reportInputs(2, "").details, ofTheRun);

    session.reset();
    EXPECT_EQ(session.runDetails(), ofTheRun);  // the report after Reset is still the run's
    start(session, 2);
    EXPECT_EQ(session.runDetails().subject, "S015");
}

// --- The report's inputs ---

TEST_F(SessionTest, ReportInputsHoldTheDateTimeAndHistoryOfTheRun) {
    RunSession session(seamsWith(clock));
    const ReportInputs before = session.reportInputs(2, "");
    EXPECT_EQ(before.mydate, "");
    EXPECT_EQ(before.mytime, "");
    EXPECT_EQ(before.history, "");

    start(session, 2);
    answerKeys(session, 2, "yn");
    const ReportInputs inputs = session.reportInputs(2, "");
    EXPECT_EQ(inputs.mydate, "Sunday, 13 December 2026");
    EXPECT_EQ(inputs.mytime, "14:30:05 CET");
    EXPECT_EQ(inputs.method, 2);
    EXPECT_EQ(inputs.historyHeading, "");
    EXPECT_EQ(inputs.history,
              "02  032.50  0.0   032.07  043.44\r"
              "01  045.00  1.0   022.98  039.93\r");
    // After Reset the method selected now is the report's; the history is gone.
    session.reset();
    EXPECT_EQ(session.reportInputs(4, "").method, 4);
    EXPECT_EQ(session.reportInputs(4, "").history, "");
}

// --- Taking back the latest answer ---

// A session whose answers all come at the same moment, so that the journal rows of two runs
// can be compared whole.
RunSessionSeams stillSeams(CountingClock& clock, const fs::path& folder) {
    RunSessionSeams seams = seamsWith(clock, folder);
    seams.steadyMs = [] { return std::int64_t{0}; };
    return seams;
}

// Everything of a run that the next answer reads or a window shows, compared whole, and the
// scores of the estimate's search.
void expectSameRun(const RunSession& taken, const RunSession& plain) {
    testing_support::expectSameRun(taken, plain);
    const PestRun& a = taken.run();
    const PestRun& b = plain.run();
    EXPECT_EQ(a.engine.relsigmafinal, b.engine.relsigmafinal);
    for (int c = PestEngine::kLowestCandidate; c <= PestEngine::kHighestCandidate; ++c)
        EXPECT_EQ(a.likelihood.coarseScore(c), b.likelihood.coarseScore(c)) << "candidate " << c;
}

// The rows of a journal as read back, without where they stand in the file.
std::vector<std::string> rowTexts(const fs::path& file) {
    std::vector<std::string> rows;
    for (const JournalRow& row : readJournalFile(file).allRows())
        rows.push_back(journalRowText(row));
    return rows;
}

struct TakeBackCase {
    std::string name;
    int method;
    // Answers 'y' and 'n', and 'b' for a take-back.
    std::string given;
    // The same run without the answers taken back.
    std::string plain;
};

void PrintTo(const TakeBackCase& c, std::ostream* out) {
    *out << c.name;
}

class SessionTakeBack : public SessionTest, public testing::WithParamInterface<TakeBackCase> {};

TEST_P(SessionTakeBack, TheRunGoesOnAsIfTheAnswerHadNeverBeenGiven) {
    const TakeBackCase& c = GetParam();
    RunSession taken(stillSeams(clock, root / "taken"));
    RunSession plain(stillSeams(clock, root / "plain"));
    start(taken, c.method);
    start(plain, c.method);
    int takeBacks = 0;
    for (char a : c.given) {
        if (a == 'b') {
            const int latest = taken.run().stepnum;
            const std::optional<GivenAnswer> given = taken.lastAnswer();
            ASSERT_TRUE(given.has_value());
            EXPECT_EQ(given->step, latest);
            EXPECT_EQ(taken.takeBack(), latest);
            ++takeBacks;
        } else {
            answerKeys(taken, c.method, std::string(1, a));
        }
    }
    answerKeys(plain, c.method, c.plain);
    expectSameRun(taken, plain);
    // The rows stay in the file; the take-backs are lines of their own.
    const std::string text = fileText(taken.journal().path());
    EXPECT_EQ(linesIn(text), linesIn(fileText(plain.journal().path())) + 2 * takeBacks);
    EXPECT_EQ(rowTexts(taken.journal().path()), rowTexts(plain.journal().path()));
    EXPECT_FALSE(readJournalFile(taken.journal().path()).isDamaged());
    EXPECT_EQ(taken.reportInputs(c.method, "").history, plain.reportInputs(c.method, "").history);
}

// clang-format off
const TakeBackCase kTakeBackCases[] = {
    {.name = "once", .method = 2, .given = "ynnyyybn", .plain = "ynnyyn"},
    {.name = "twice_in_a_row_then_again", .method = 2, .given = "ynnyyyybbnyn",
     .plain = "ynnyynyn"},
    {.name = "once_then_twice", .method = 1, .given = "nyyyynbyyynbbnny", .plain = "nyyyyyynny"},
    {.name = "the_first_answer", .method = 3, .given = "ybn", .plain = "n"},
    {.name = "every_answer", .method = 1, .given = "yynbbb", .plain = ""},
    {.name = "across_the_first_estimate", .method = 2, .given = "yyynbbyyn", .plain = "yyyyn"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Runs, SessionTakeBack, testing::ValuesIn(kTakeBackCases),
                         testing_support::CaseName());

TEST_F(SessionTest, OnlyAnAnswerOfTheRunUnderWayCanBeTakenBack) {
    RunSession session(stillSeams(clock, root));
    answerKeys(session, 2, "yn");  // before the first START: no run is under way
    EXPECT_FALSE(session.canTakeBack());
    EXPECT_FALSE(session.takeBack().has_value());
    EXPECT_EQ(session.run().stepnum, 2);

    start(session, 2);
    EXPECT_FALSE(session.canTakeBack());  // no answer yet
    EXPECT_FALSE(session.lastAnswer().has_value());
    EXPECT_FALSE(session.takeBack().has_value());
    answerKeys(session, 2, "y");
    EXPECT_EQ(session.takeBack(), 1);
    EXPECT_FALSE(session.takeBack().has_value());   // nothing before the run's first answer
    EXPECT_EQ(session.run().engine.nrstimulus, 2);  // the seeds stay

    answerKeys(session, 2, "nn");
    const fs::path file = session.journal().path();
    session.reset();
    EXPECT_FALSE(session.canTakeBack());
    EXPECT_FALSE(session.takeBack().has_value());
    EXPECT_EQ(readJournalFile(file).answerCount(), 2u);
    EXPECT_EQ(fileText(file).find("# taken back,2"), std::string::npos);
    EXPECT_NE(fileText(file).find("1,45,45,1,"), std::string::npos);  // its row stays
    EXPECT_NE(fileText(file).find("# taken back,1\n1,45,45,0,"), std::string::npos);
}

TEST_F(SessionTest, ABellRungByAnAnswerTakenBackStaysRung) {
    RunSession session(stillSeams(clock, root));
    start(session, 4);  // the first stage is reached at step 9
    answerKeys(session, 4, "ynynynyn");
    const StepResult ninth = answerKeys(session, 4, "y").back();
    EXPECT_TRUE(ninth.cue.bellsToRing[0]);
    EXPECT_EQ(ninth.cue.stage, 1);
    session.takeBack();
    EXPECT_TRUE(session.run().mybeep[0]);
    const StepResult again = answerKeys(session, 4, "n").back();
    EXPECT_EQ(again.step, 9);
    EXPECT_EQ(again.cue.stage, 1);
    EXPECT_FALSE(again.cue.bellsToRing[0]);
}

TEST_F(SessionTest, TheAnswerToTakeBackIsNamedByStepResponseAndOutput) {
    RunSession session(stillSeams(clock, root));
    start(session, 2);
    const std::vector<StepResult> steps = answerKeys(session, 2, "yny");
    const std::optional<GivenAnswer> given = session.lastAnswer();
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->step, 3);
    EXPECT_EQ(given->response, 1);
    EXPECT_EQ(given->output, steps.back().recordedOutput);
    session.takeBack();
    EXPECT_EQ(session.lastAnswer()->response, 0);
    EXPECT_EQ(session.lastAnswer()->output, steps[1].recordedOutput);
}

// --- A full disk: every journal keeps its own waiting lines ---

// A data folder on a real 12 KiB disk of its own. `fill` fills it up; `free` makes room again.
class FullDiskTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        fs::create_directory(root / "disk");
        disk_ = std::make_unique<testing_support::SmallDisk>(root / "disk", 12 * 1024);
        if (disk_->whyNot()) GTEST_SKIP() << *disk_->whyNot();
    }
    void TearDown() override {
        disk_.reset();
        SessionTest::TearDown();
    }
    fs::path runs() const { return root / "disk" / "korvanel" / "runs"; }
    void fill() { ASSERT_TRUE(testing_support::fillDisk(root / "disk" / "filler", 0)); }
    void free() { fs::remove(root / "disk" / "filler"); }
    // The journals in the runs folder, oldest first (their names hold their start times).
    std::vector<fs::path> journals() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(runs()))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    std::unique_ptr<testing_support::SmallDisk> disk_;
};

// "nynyyn...": `count` answers.
std::string answers(std::size_t count) {
    std::string yn;
    for (std::size_t i = 0; i < count; ++i)
        yn += "nyy"[i % 3];
    return yn;
}

std::size_t rowsOf(const fs::path& file) {
    const Journal journal = readJournalFile(file);
    EXPECT_FALSE(journal.isDamaged()) << file << ": " << journal.damage.front().reason;
    return journal.answerCount();
}

// 51 answers, the disk full, Reset, 30 more (the file's last block takes some of them), Quit:
// the message at Quit counts exactly the answers that are not in the file.
TEST_F(FullDiskTest, QuitCountsTheAnswersAfterResetThatAreNotInTheFile) {
    RunSession session(seamsWith(clock, runs()));
    start(session, 2);
    answerKeys(session, 2, answers(51));
    fill();
    session.reset();
    answerKeys(session, 2, answers(30));
    const std::optional<std::string> told = session.takeJournalFailureMessage();
    ASSERT_TRUE(told.has_value()) << "the operator is told while the answers wait";
    EXPECT_NE(told->find("No space left on device"), std::string::npos) << *told;
    session.quit();

    const fs::path file = session.journal().path();
    const std::size_t inFile = rowsOf(file);
    ASSERT_LT(inFile, 81u) << "the disk should have been full";
    const std::size_t missing = 81 - inFile;
    const std::optional<std::string> atQuit = session.journalMissingMessage();
    ASSERT_TRUE(atQuit.has_value());
    EXPECT_NE(atQuit->find("missing its last " + std::to_string(missing) + " answers"),
              std::string::npos)
        << *atQuit;
    EXPECT_NE(atQuit->find(file.string()), std::string::npos) << *atQuit;
    EXPECT_EQ(session.journal().answersBehind(), missing);

    // Room again before the program ends: the waiting answers and the end go in, in order.
    free();
    session.quit();
    EXPECT_FALSE(session.journalMissingMessage().has_value());
    const Journal journal = readJournalFile(file);
    EXPECT_FALSE(journal.isDamaged());
    EXPECT_TRUE(journal.ended());
    ASSERT_EQ(journal.segments.size(), 2u);
    EXPECT_EQ(journal.segments[0].rows.size(), 51u);
    EXPECT_EQ(journal.segments[1].rows.size(), 30u);
    EXPECT_EQ(journal.segments[1].end->why, "quit");
}

// A disk full from START: 3 answers, Reset, 12 answers. The journal cannot even be made; all 15
// answers are counted at Quit, and START of the next run leaves them with their own journal,
// which gets them (and both its ends) once there is room, while the new run's answers go into
// a journal of their own.
TEST_F(FullDiskTest, WaitingLinesStayWithTheirJournalAcrossResetAndTheNextStart) {
    fs::create_directories(runs());
    fill();
    RunSession session(seamsWith(clock, runs()));
    start(session, 2);
    answerKeys(session, 2, "yny");
    session.reset();
    answerKeys(session, 2, answers(12));
    std::optional<std::string> missing = session.journalMissingMessage();
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("missing its last 15 answers"), std::string::npos) << *missing;
    EXPECT_TRUE(fs::is_empty(runs())) << "no journal without its header";

    // START of the next run while the disk is still full.
    session.takeJournalFailureMessage();
    start(session, 1);
    const std::optional<std::string> atStart = session.takeJournalFailureMessage();
    ASSERT_TRUE(atStart.has_value());
    EXPECT_NE(atStart->find("previous run is still missing its last 15 answers"), std::string::npos)
        << *atStart;
    answerKeys(session, 1, "nn");
    missing = session.journalMissingMessage();
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("2 journal files"), std::string::npos) << *missing;
    EXPECT_NE(missing->find("its last 15 answers"), std::string::npos) << *missing;
    EXPECT_NE(missing->find("its last 2 answers"), std::string::npos) << *missing;

    // Room again: the next answer brings both journals up to date, each with its own lines.
    free();
    answerKeys(session, 1, "y");
    session.quit();
    EXPECT_FALSE(session.journalMissingMessage().has_value());
    const std::vector<fs::path> files = journals();
    ASSERT_EQ(files.size(), 2u);
    const fs::path current = session.journal().path();
    const fs::path previous = files[0] == current ? files[1] : files[0];
    const Journal first = readJournalFile(previous);
    EXPECT_FALSE(first.isDamaged());
    EXPECT_EQ(first.header.method, 2);
    ASSERT_EQ(first.segments.size(), 2u);
    EXPECT_EQ(first.segments[0].rows.size(), 3u);
    EXPECT_EQ(first.segments[0].end->why, "reset");
    EXPECT_EQ(first.segments[1].rows.size(), 12u);
    EXPECT_EQ(first.segments[1].end->why, "start");
    const Journal second = readJournalFile(current);
    EXPECT_FALSE(second.isDamaged());
    EXPECT_EQ(second.header.method, 1);
    EXPECT_EQ(second.answerCount(), 3u);
    EXPECT_TRUE(second.ended());
}

// A take-back that could not be written waits in order with the answers around it.
TEST_F(FullDiskTest, ATakeBackWaitsInOrderWithTheAnswers) {
    fs::create_directories(runs());
    fill();
    RunSession session(seamsWith(clock, runs()));
    start(session, 2);
    answerKeys(session, 2, answers(42));
    ASSERT_TRUE(session.journal().isBehind()) << "the disk should have been full";
    ASSERT_TRUE(session.takeBack().has_value());
    answerKeys(session, 2, "n");
    session.quit();
    const std::optional<std::string> atQuit = session.journalMissingMessage();
    ASSERT_TRUE(atQuit.has_value());
    EXPECT_NE(atQuit->find("1 take-back"), std::string::npos) << *atQuit;
    free();
    session.quit();
    const Journal journal = readJournalFile(session.journal().path());
    EXPECT_FALSE(journal.isDamaged());
    ASSERT_EQ(journal.segments.size(), 1u);
    EXPECT_EQ(journal.segments[0].rows.size(), 42u);
    EXPECT_EQ(journal.segments[0].rows.back().response, 0);
    EXPECT_TRUE(journal.ended());
}

TEST(RunStamp, PlainFormsWithoutAWindow) {
    const RunStamp stamp = plainStamp({2027, 1, 2, 3, 4, 5});
    EXPECT_EQ(stamp.mydate, "2027-01-02");
    EXPECT_EQ(stamp.mytime, "03:04:05");
    EXPECT_EQ(journalFileStem(stamp.at), "2027-01-02_030405");
}

}  // namespace
}  // namespace korvanel

namespace korvanel {
namespace {

// What a signable report states about the run: the program, the journal's name, the start and
// the last answer with the start's UTC offset (by the steady clock's time since START), each
// answer taken back with its step, answer and output, the output set at each step that stands,
// and the population's figures at the last step of the run's method.
TEST_F(SessionTest, TheReportRecordFollowsTheRun) {
    std::int64_t steadyMs = 1'000'000;
    RunSessionSeams seams;
    seams.journalFolder = [this] { return root; };
    seams.clock = [] {
        LocalDateTime at = kStart;
        at.utcOffsetMinutes = 60;
        return RunStamp{at, "Sunday, 13 December 2026", "14:30:05 CET"};
    };
    seams.steadyMs = [&steadyMs] { return steadyMs; };
    RunSession session(seams);
    session.keys.successkey = kSuccessKey;
    session.keys.failkey = kFailureKey;
    EXPECT_TRUE(session.reportInputs(2, "").record.started.empty());
    start(session, 2);
    const std::vector<StepResult> steps = answerKeys(session, 2, "nyny");
    steadyMs += 3'599'000;  // the fifth answer an hour (less a second) after START
    answerKeys(session, 2, "y");
    ASSERT_EQ(session.takeBack(), 5);
    steadyMs += 2'000;
    answerKeys(session, 2, "n");

    const ReportRecord record = session.reportInputs(2, "").record;
    EXPECT_EQ(record.program, std::string("Korvanel ") + KORVANEL_VERSION);
    EXPECT_EQ(record.journalFileName, session.journal().path().filename().string());
    EXPECT_EQ(record.journalFileName, "2026-12-13_143005.csv");
    EXPECT_EQ(record.started, "2026-12-13 14:30:05+01:00");
    EXPECT_EQ(record.lastAnswer, "2026-12-13 15:30:06+01:00");
    ASSERT_EQ(record.takeBacks.size(), 1u);
    EXPECT_EQ(record.takeBacks[0].step, 5);
    EXPECT_EQ(record.takeBacks[0].response, 1);
    std::vector<int> expected;
    for (const StepResult& step : steps)
        expected.push_back(static_cast<int>(step.recordedOutput));
    expected.push_back(static_cast<int>(session.run().engine.thevariable2[7]));
    EXPECT_EQ(record.setOutputs, expected);
    // The answer taken back was given at the output the fifth step was answered at again.
    EXPECT_EQ(record.takeBacks[0].output, expected[4]);
    ASSERT_TRUE(record.accuracy.has_value());
    EXPECT_EQ(*record.accuracy, *shippedAccuracyTable().row(2, 5));
    EXPECT_EQ(record.continuedAt, "");

    session.reset();
    EXPECT_TRUE(session.reportInputs(2, "").record.takeBacks.empty());
    EXPECT_TRUE(session.reportInputs(2, "").record.setOutputs.empty());
}

struct LaterCase {
    std::string name;
    LocalDateTime at;
    std::int64_t seconds;
    LocalDateTime later;
    friend void PrintTo(const LaterCase& c, std::ostream* out) { *out << c.name; }
};

class LaterByTest : public testing::TestWithParam<LaterCase> {};

TEST_P(LaterByTest, CountsOnInTheSameOffset) {
    EXPECT_EQ(laterBy(GetParam().at, GetParam().seconds), GetParam().later);
}

// clang-format off
const LaterCase kLaterCases[] = {
    {.name = "same_minute", .at = {2026, 12, 13, 14, 30, 5, 60}, .seconds = 50,
     .later = {2026, 12, 13, 14, 30, 55, 60}},
    {.name = "midnight", .at = {2026, 12, 13, 23, 59, 30, -300}, .seconds = 45,
     .later = {2026, 12, 14, 0, 0, 15, -300}},
    {.name = "leap_day", .at = {2028, 2, 28, 23, 0, 0}, .seconds = 3600,
     .later = {2028, 2, 29, 0, 0, 0}},
    {.name = "no_leap_day", .at = {2027, 2, 28, 23, 0, 0}, .seconds = 3600,
     .later = {2027, 3, 1, 0, 0, 0}},
    {.name = "new_year", .at = {2026, 12, 31, 23, 59, 59, 0}, .seconds = 1,
     .later = {2027, 1, 1, 0, 0, 0, 0}},
    {.name = "long_run", .at = {2026, 12, 13, 14, 30, 5, 60}, .seconds = 86400 * 40 + 7,
     .later = {2027, 1, 22, 14, 30, 12, 60}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Moments, LaterByTest, testing::ValuesIn(kLaterCases),
                         testing_support::CaseName());

}  // namespace
}  // namespace korvanel
