// Continuing an interrupted run: rebuilt from its journal through a fresh session, it must be
// the run that was interrupted, and go on exactly as that run would have.

#include "run/run_continuation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "format/number_text.h"
#include "report/report_text.h"
#include "support/case_name.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

constexpr LocalDateTime kStart{2026, 12, 13, 14, 30, 5};
constexpr LocalDateTime kLater{2026, 12, 13, 15, 0, 0};

RunStamp stamp() {
    return {kStart, "Sunday, 13 December 2026", "14:30:05"};
}

RunSessionSeams seamsFor(const fs::path& folder) {
    return {[folder] { return folder; }, [] { return stamp(); }};
}

RunParameters parametersOf(int method) {
    switch (method) {
        case 1: return {0, 100};
        case 2: return {20, 80};
        default: return {35, 65};  // methods 3 and 4 from a motor threshold of 50
    }
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What the window would be shown, in order.
struct Shown {
    std::vector<std::string> events;
    RunParameters parameters;
    double firstOutput = -1;
    ContinuationView view() {
        return {[this](int method, const RunParameters& p, double first) {
                    events.push_back("start " + std::to_string(method));
                    parameters = p;
                    firstOutput = first;
                },
                [this](const StepResult& step, int method) {
                    events.push_back("step " + std::to_string(step.step) + " method " +
                                     std::to_string(method));
                },
                [this] { events.push_back("reset"); }};
    }
};

// The same run as far as anything shown, reported or journaled goes.
void expectSameRun(const RunSession& rebuilt, const RunSession& original) {
    const PestRun& a = rebuilt.run();
    const PestRun& b = original.run();
    EXPECT_EQ(a.stepnum, b.stepnum);
    EXPECT_EQ(a.presentstim, b.presentstim);
    EXPECT_EQ(a.mysetting, b.mysetting);
    EXPECT_EQ(a.lastsetting, b.lastsetting);
    EXPECT_EQ(a.teststim, b.teststim);
    EXPECT_EQ(a.estimate, b.estimate);
    EXPECT_EQ(a.lciarray, b.lciarray);
    EXPECT_EQ(a.uciarray, b.uciarray);
    EXPECT_EQ(a.mybeep, b.mybeep);
    EXPECT_EQ(a.engine.nrstimulus, b.engine.nrstimulus);
    EXPECT_EQ(a.engine.thevariable1, b.engine.thevariable1);
    EXPECT_EQ(a.engine.thevariable2, b.engine.thevariable2);
    EXPECT_EQ(rebuilt.history(), original.history());
    EXPECT_EQ(rebuilt.isUnderWay(), original.isUnderWay());
    EXPECT_EQ(rebuilt.runDetails(), original.runDetails());
    EXPECT_EQ(rebuilt.mydate(), original.mydate());
}

// A run with its answers: 'y' MEP, 'n' none, '|' Reset, and after a Reset a digit selects the
// method the next answers are read with (the buttons are free then).
struct RunCase {
    std::string name;
    int method;
    std::string before;  // the answers before the crash
    std::string after;   // the answers after it
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

void give(RunSession& session, int& method, const std::string& answers) {
    for (char a : answers) {
        if (a == '|') {
            session.reset();
        } else if (a >= '0' && a <= '4') {
            method = a - '0';
        } else {
            ASSERT_TRUE(session.answer(a == 'y' ? 1 : 0, method).has_value());
        }
    }
}

class Continuation : public testing_support::TemporaryFolderTest,
                     public testing::WithParamInterface<RunCase> {};

TEST_P(Continuation, GoesOnAsTheUninterruptedRunWould) {
    const RunCase& c = GetParam();
    RunSession original(seamsFor(root / "original"));
    original.details.subject = "S014";
    original.start(c.method, parametersOf);
    int method = c.method;
    give(original, method, c.before);

    // The crash: the journal as it stood then, in a folder of its own.
    fs::create_directories(root / "crashed");
    const fs::path file = root / "crashed" / original.journal().path().filename();
    fs::copy_file(original.journal().path(), file);
    const Journal journal = readJournalFile(file);
    ASSERT_TRUE(journal.interrupted());

    RunSession continued(seamsFor(root / "unused"));
    Shown shown;
    const std::optional<ContinuationRefusal> refusal =
        continueRun(continued, file, journal, stamp(), shown.view());
    ASSERT_FALSE(refusal.has_value()) << "line " << refusal->line << ": " << refusal->reason;
    expectSameRun(continued, original);
    ASSERT_FALSE(shown.events.empty());
    EXPECT_EQ(shown.events.front(), "start " + std::to_string(c.method));
    EXPECT_EQ(shown.parameters.lower, parametersOf(c.method).lower);
    EXPECT_EQ(shown.parameters.upper, parametersOf(c.method).upper);
    EXPECT_EQ(shown.parameters.spread, kRunSpread);
    EXPECT_EQ(shown.firstOutput, original.run().teststim);
    // START, every answer, and every Reset between them.
    EXPECT_EQ(shown.events.size(), 1 + journal.answerCount() + journal.segments.size() - 1);

    // The remaining answers: the same steps, the same report, the same journal to the byte.
    int methodOriginal = method;
    int methodContinued = method;
    give(original, methodOriginal, c.after);
    give(continued, methodContinued, c.after);
    expectSameRun(continued, original);
    // The same report, but for the line that says where the run was interrupted.
    ReportInputs continuedReport = continued.reportInputs(method, "");
    ASSERT_TRUE(continuedReport.continuedAfterStep.has_value());
    EXPECT_EQ(static_cast<std::size_t>(*continuedReport.continuedAfterStep),
              journal.segments.empty() ? 0u : journal.segments.back().rows.size());
    EXPECT_FALSE(original.reportInputs(method, "").continuedAfterStep.has_value());
    continuedReport.continuedAfterStep.reset();
    EXPECT_EQ(runReport(continuedReport), runReport(original.reportInputs(method, "")));
    EXPECT_EQ(fileText(file), fileText(original.journal().path()));
    EXPECT_FALSE(fs::exists(root / "unused"));  // no new journal was begun
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Continuation,
    testing::Values(RunCase{"method1_killed_at_step_17", 1, "nyynnyynynyynnyny", "yynnyny"},
                    RunCase{"method2_killed_at_start", 2, "", "nyny"},
                    RunCase{"method3_past_two_stages", 3, "ynnyynynyynnynyyn", "nnyy"},
                    RunCase{"method4_to_a_full_run", 4, std::string(50, 'y'), "n"},
                    RunCase{"reset_then_another_method", 2, "nynynynynynyny|3ynyy", "nyy"},
                    RunCase{"reset_then_no_method", 1, "nyyn|0yn", "y"}),
    testing_support::CaseName());

// --- Journals that must not be continued ---

class Refused : public testing_support::TemporaryFolderTest {
protected:
    // A method-2 run of 8 answers cut off without an end line.
    fs::path crashedJournal() {
        RunSession session(seamsFor(root));
        session.start(2, parametersOf);
        int method = 2;
        give(session, method, "nynnyyny");
        return session.journal().path();
    }

    // Continues `file` in a fresh session, which must stay untouched.
    ContinuationRefusal refusalOf(const fs::path& file) {
        const std::string before = fileText(file);
        RunSession session(seamsFor(root / "unused"));
        Shown shown;
        const auto refusal =
            continueRun(session, file, readJournalFile(file), stamp(), shown.view());
        EXPECT_TRUE(refusal.has_value());
        EXPECT_TRUE(session.isUntouched());
        EXPECT_TRUE(session.isReady());
        EXPECT_TRUE(shown.events.empty());
        EXPECT_EQ(fileText(file), before);
        return refusal.value_or(ContinuationRefusal{});
    }
};

TEST_F(Refused, AnEstimateEditedByHandIsRefusedWithItsLine) {
    const fs::path file = crashedJournal();
    std::string text = fileText(file);
    const Journal journal = readJournalFile(file);
    const JournalRow& fifth = journal.segments[0].rows[4];
    // The fifth row's estimate, one digit changed: still a well-formed journal.
    const std::string estimate = numberText(fifth.estimate);
    const std::size_t at = text.find("\n5,");
    ASSERT_NE(at, std::string::npos);
    const std::size_t field = text.find("," + estimate + ",", at);
    ASSERT_NE(field, std::string::npos);
    text.replace(field + 1, estimate.size(), numberText(fifth.estimate + 0.01));
    writeFile(file, text);
    ASSERT_FALSE(readJournalFile(file).isDamaged());

    const ContinuationRefusal refusal = refusalOf(file);
    EXPECT_EQ(refusal.line, fifth.line);
    EXPECT_NE(refusal.reason.find("the estimate is " + numberText(fifth.estimate + 0.01) +
                                  " in the journal, but the answers give " + estimate),
              std::string::npos)
        << refusal.reason;
    const std::string message = continuationRefusalMessage(file, refusal);
    EXPECT_NE(message.find("Line " + std::to_string(fifth.line) + ": "), std::string::npos);
    EXPECT_NE(message.find(file.string()), std::string::npos);
}

TEST_F(Refused, AnAnswerEditedByHandIsRefusedAtTheFirstNumberItChanges) {
    const fs::path file = crashedJournal();
    std::string text = fileText(file);
    const Journal journal = readJournalFile(file);
    const JournalRow& third = journal.segments[0].rows[2];  // a failure ("nyn...")
    const std::size_t at = text.find("\n3,");
    const std::string row = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    std::string edited = row;
    const std::size_t responseField = [&] {
        std::size_t comma = 0;
        for (int i = 0; i < 3; ++i)
            comma = edited.find(',', comma + 1);
        return comma + 1;
    }();
    ASSERT_EQ(edited[responseField], '0');
    edited[responseField] = '1';
    text.replace(at + 1, row.size(), edited);
    writeFile(file, text);

    const ContinuationRefusal refusal = refusalOf(file);
    EXPECT_EQ(refusal.line, third.line);
    EXPECT_NE(refusal.reason.find("the estimate"), std::string::npos) << refusal.reason;
}

TEST_F(Refused, DamageBeforeTheLastCompleteRowIsRefusedWithItsLine) {
    const fs::path file = crashedJournal();
    std::string text = fileText(file);
    const Journal journal = readJournalFile(file);
    const int line = journal.segments[0].rows[1].line;
    const std::size_t at = text.find("\n2,");
    text.replace(at + 1, 2, "2;");
    writeFile(file, text);

    const ContinuationRefusal refusal = refusalOf(file);
    EXPECT_EQ(refusal.line, line);
    EXPECT_FALSE(refusal.reason.empty());
}

TEST_F(Refused, ASessionAlreadyInUseIsNotOverwritten) {
    const fs::path file = crashedJournal();
    RunSession session(seamsFor(root / "unused"));
    ASSERT_TRUE(session.answer(1, 2).has_value());  // an answer before any START
    const auto refusal = continueRun(session, file, readJournalFile(file), stamp());
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(session.run().stepnum, 1);
    EXPECT_TRUE(session.isReady());
}

// --- A last line cut short by the crash ---

class Truncated : public testing_support::TemporaryFolderTest {};

TEST_F(Truncated, TheHalfLineIsDroppedSaidAndCutOffBeforeTheNextAnswer) {
    RunSession original(seamsFor(root / "original"));
    original.start(1, parametersOf);
    int method = 1;
    give(original, method, "nyynnyyny");
    fs::create_directories(root / "crashed");
    const fs::path file = root / "crashed" / "run.csv";
    writeFile(file, fileText(original.journal().path()) + "10,48.5,49,1,5");  // no line end
    const Journal journal = readJournalFile(file);
    ASSERT_TRUE(journal.truncatedLine.has_value());
    EXPECT_FALSE(journal.isDamaged());
    EXPECT_EQ(journal.answerCount(), 9u);

    const std::string offer = continuationOffer({file, journal});
    EXPECT_NE(offer.find("Steps so far: 9"), std::string::npos) << offer;
    EXPECT_NE(offer.find("line " + std::to_string(*journal.truncatedLine)), std::string::npos)
        << offer;
    EXPECT_NE(offer.find("cut short"), std::string::npos) << offer;

    RunSession continued(seamsFor(root / "unused"));
    ASSERT_FALSE(continueRun(continued, file, journal, stamp()).has_value());
    EXPECT_EQ(continued.run().stepnum, 9);
    give(original, method, "y");
    give(continued, method, "y");
    const Journal after = readJournalFile(file);
    EXPECT_FALSE(after.truncatedLine.has_value());
    EXPECT_FALSE(after.isDamaged());
    EXPECT_EQ(after.answerCount(), 10u);
    EXPECT_EQ(fileText(file), fileText(original.journal().path()));
}

// --- Which journals are offered ---

class Offered : public testing_support::TemporaryFolderTest {
protected:
    // A journal started at `at`, with `answers`, ended by Reset when `ended`.
    fs::path journalAt(const LocalDateTime& at, const std::string& answers, bool ended,
                       const std::string& subject = "") {
        RunSession session({[this] { return root; },
                            [at] {
                                return RunStamp{at, "date", "time"};
                            }});
        session.details.subject = subject;
        session.start(2, parametersOf);
        int method = 2;
        give(session, method, answers);
        if (ended) session.reset();
        return session.journal().path();
    }

    static std::vector<fs::path> pathsOf(const std::vector<InterruptedJournal>& found) {
        std::vector<fs::path> paths;
        for (const InterruptedJournal& journal : found)
            paths.push_back(journal.path);
        return paths;
    }
};

TEST_F(Offered, OnlyInterruptedRunsOfTheLastDayTheLatestFirst) {
    const fs::path older = journalAt({2026, 12, 13, 9, 0, 0}, "ny", false, "S001");
    const fs::path latest = journalAt({2026, 12, 13, 14, 0, 0}, "nyn", false, "S002");
    journalAt({2026, 12, 13, 14, 10, 0}, "nynn", true);  // ended by Reset
    journalAt({2026, 12, 12, 14, 59, 59}, "y", false);   // more than a day ago
    journalAt({2026, 12, 14, 9, 0, 0}, "y", false);      // after now: a clock set back
    writeFile(root / "notes.txt", "not a journal");
    // Format 1 cannot tell an interrupted run from an ended one.
    writeFile(root / "2026-12-13_120000.csv",
              "# program,Korvanel,1.0.0\n# method,2,x\n# seed outputs,20,80\n"
              "# started,2026-12-13 12:00:00\n" +
                  std::string(kJournalColumns) + "\n");

    const auto found = interruptedJournals(root, kLater, {});
    EXPECT_EQ(pathsOf(found), (std::vector<fs::path>{latest, older}));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].journal.answerCount(), 3u);

    // Passed over once, never offered again.
    EXPECT_EQ(pathsOf(interruptedJournals(root, kLater, {latest})), (std::vector<fs::path>{older}));
    EXPECT_TRUE(interruptedJournals(root / "missing", kLater, {}).empty());

    const std::string offer = continuationOffer(found[0]);
    for (const char* part :
         {"Subject: S002", "Started: 2026-12-13 14:00:00",
          "Method: Threshold estimation in the range from 20% to 80%", "Steps so far: 3"}) {
        EXPECT_NE(offer.find(part), std::string::npos) << part << "\n" << offer;
    }
    EXPECT_EQ(offer.find("cut short"), std::string::npos);
}

}  // namespace
}  // namespace korvanel
