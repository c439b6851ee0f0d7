// Continuing an interrupted run: rebuilt from its journal through a fresh session, it must be
// the run that was interrupted, and go on exactly as that run would have.

#include "run/run_continuation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "format/number_text.h"
#include "report/report_text.h"
#include "support/case_name.h"
#include "support/file_text.h"
#include "support/older_journal.h"
#include "support/run_parameters.h"
#include "support/same_run.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

using testing_support::fileText;
using testing_support::parametersOf;

namespace fs = std::filesystem;
using testing_support::asFormat;

constexpr LocalDateTime kStart{2026, 12, 13, 14, 30, 5};
constexpr LocalDateTime kLater{2026, 12, 13, 15, 0, 0};

RunStamp stamp() {
    return {kStart, "Sunday, 13 December 2026", "14:30:05"};
}

// The steady clock stands still, so a run and its continuation write the same times.
RunSessionSeams seamsFor(const fs::path& folder) {
    return {[folder] { return folder; }, [] { return stamp(); }, [] { return std::int64_t{0}; }};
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

using testing_support::expectSameRun;

// A run with its answers: 'y' MEP, 'n' none, 'b' the latest answer taken back, '|' Reset, and
// after a Reset a digit selects the method the next answers are read with (the buttons are
// free then).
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
        } else if (a == 'b') {
            ASSERT_TRUE(session.takeBack().has_value());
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
    // The signable record says when, after the same step.
    EXPECT_EQ(continuedReport.record.continuedAfterStep, *continuedReport.continuedAfterStep);
    EXPECT_EQ(continuedReport.record.continuedAt, journalStartedText(stamp().at));
    EXPECT_EQ(original.reportInputs(method, "").record.continuedAt, "");
    continuedReport.continuedAfterStep.reset();
    continuedReport.record.continuedAt.clear();
    continuedReport.record.continuedAfterStep = 0;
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
                    RunCase{"reset_then_no_method", 1, "nyyn|0yn", "y"},
                    RunCase{"answers_taken_back_before", 2, "nyynbbyynyb", "nyyn"},
                    RunCase{"every_answer_taken_back_before", 3, "ynbb", "nyyn"},
                    RunCase{"taken_back_after", 2, "nyynyyn", "bbbnyby"}),
    testing_support::CaseName());

// --- Journals of older formats: continued in their own format ---

// How many fields each row line of a journal has.
std::vector<std::size_t> rowFieldCounts(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::vector<std::size_t> counts;
    while (std::getline(lines, line)) {
        if (line.empty() || line.starts_with("#") || line.starts_with("step,")) continue;
        counts.push_back(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1);
    }
    return counts;
}

class OlderFormat : public testing_support::TemporaryFolderTest,
                    public testing::WithParamInterface<int> {};

// A run interrupted under an older program is continued, interrupted again and continued a
// second time: every row added has the columns of the journal's own format, the file reads
// back whole at every stage, and the run is the one that was never interrupted.
TEST_P(OlderFormat, ContinuedTwiceTheJournalKeepsItsColumnsAndReadsWhole) {
    const int format = GetParam();
    const std::size_t columns = journalColumnCount(format);
    RunSession original(seamsFor(root / "original"));  // no details: format 1 has none
    original.start(2, parametersOf);
    int methodOriginal = 2;
    give(original, methodOriginal, "nyynnyyny");

    fs::create_directories(root / "crashed");
    const fs::path file = root / "crashed" / original.journal().path().filename();
    writeFile(file, asFormat(fileText(original.journal().path()), format));
    ASSERT_EQ(readJournalFile(file).format, format);
    ASSERT_FALSE(readJournalFile(file).isDamaged());

    const auto continueFile = [&](RunSession& session) {
        const Journal journal = readJournalFile(file);
        ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
        ASSERT_TRUE(journal.interrupted());
        const auto refusal = continueRun(session, file, journal, stamp());
        ASSERT_FALSE(refusal.has_value()) << "line " << refusal->line << ": " << refusal->reason;
    };
    const auto expectWhole = [&](std::size_t answers) {
        const std::string text = fileText(file);
        const Journal journal = parseJournal(text);
        EXPECT_EQ(journal.format, format);
        EXPECT_FALSE(journal.isDamaged())
            << "line " << journal.damage.front().line << ": " << journal.damage.front().reason;
        EXPECT_EQ(journal.answerCount(), answers);
        const std::vector<std::size_t> counts = rowFieldCounts(text);
        EXPECT_EQ(counts, std::vector<std::size_t>(counts.size(), columns)) << text;
        EXPECT_EQ(counts.size(), journal.answerLines + 1) << "one row was taken back";
    };

    {
        RunSession first(seamsFor(root / "unused"));
        continueFile(first);
        int method = 2;
        give(first, method, "nyb|yy");  // answers, a take-back, a Reset, answers after it
        give(original, methodOriginal, "nyb|yy");
        expectSameRun(first, original);
    }                        // interrupted again: no end line
    expectWhole(9 + 1 + 2);  // the answer taken back is no answer

    RunSession second(seamsFor(root / "unused"));
    continueFile(second);
    int method = 2;
    give(second, method, "n");
    give(original, methodOriginal, "n");
    expectSameRun(second, original);
    second.quit();
    expectWhole(9 + 1 + 2 + 1);
    EXPECT_TRUE(readJournalFile(file).ended());
    EXPECT_FALSE(fs::exists(root / "unused"));
}

INSTANTIATE_TEST_SUITE_P(Formats, OlderFormat, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& param) {
                             return "format" + std::to_string(param.param);
                         });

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

// A journal of a format newer than this program's is refused as a whole, never extended with
// rows of the formats it knows.
TEST_F(Refused, AJournalOfANewerFormatIsRefusedAndLeftAsItIs) {
    const fs::path file = crashedJournal();
    std::string text = fileText(file);
    const std::string line = "# format," + std::to_string(kJournalFormat);
    text.replace(text.find(line), line.size(), "# format," + std::to_string(kJournalFormat + 1));
    writeFile(file, text);
    const ContinuationRefusal refusal = refusalOf(file);
    EXPECT_EQ(refusal.line, 2);
    EXPECT_NE(refusal.reason.find("is not one this program reads"), std::string::npos)
        << refusal.reason;

    // Nor does the journal itself write into it when asked to go on in it.
    RunJournal journal;
    journal.resume(file);
    EXPECT_FALSE(journal.isWriting());
    ASSERT_TRUE(journal.failure().has_value());
    EXPECT_NE(journal.failure()->reason.find("is not one this program reads"), std::string::npos)
        << journal.failure()->reason;
    EXPECT_EQ(fileText(file), text);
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
                            },
                            [] { return std::int64_t{0}; }});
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
                  journalColumnsLine(2) + "\n");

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

// A run under way in another Korvanel (its journal locked) is never offered.
TEST_F(Offered, AJournalBeingWrittenIsNotOffered) {
    {
        RunSession live(seamsFor(root));
        live.start(2, parametersOf);
        int method = 2;
        give(live, method, "nyn");
        EXPECT_TRUE(interruptedJournals(root, kLater, {}).empty());
    }  // gone without an end line, as in a crash: now it is an interrupted run
    EXPECT_EQ(interruptedJournals(root, kLater, {}).size(), 1u);
}

// The offer narrows the folder before reading a journal: by the date in the file's name and
// by the file's last change, each with room for clock changes, and by the last line.
TEST_F(Offered, JournalsAreNarrowedByNameFileTimeAndLastLine) {
    const std::int64_t now = epochSeconds(kLater);
    const auto changedAt = [](const fs::path& file, std::int64_t seconds) {
        const std::chrono::sys_seconds when{std::chrono::seconds{seconds}};
        fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
    };
    // Unchanged for longer than the last day: its run started before it too.
    const fs::path stale = journalAt({2026, 12, 13, 9, 0, 0}, "ny", false, "S1");
    changedAt(stale, now - 26 * 3600);
    // Changed after now (a clock set back since): looked at, and offered.
    const fs::path ahead = journalAt({2026, 12, 13, 10, 0, 0}, "nyn", false, "S2");
    changedAt(ahead, now + 3 * 3600);
    // Changed an hour before the last day began (a clock set forward and back): still read.
    const fs::path slack = journalAt({2026, 12, 13, 11, 0, 0}, "y", false, "S3");
    changedAt(slack, now - 24 * 3600 - 1800);
    // Named three days ago, whatever it holds.
    const fs::path renamed = root / "S4_2026-12-10_120000.csv";
    fs::rename(journalAt({2026, 12, 13, 12, 0, 0}, "n", false, "S4"), renamed);
    // A name without a date is read.
    const fs::path plain = root / "handmade.csv";
    fs::rename(journalAt({2026, 12, 13, 13, 0, 0}, "n", false, "S5"), plain);

    EXPECT_EQ(pathsOf(interruptedJournals(root, kLater, {})),
              (std::vector<fs::path>{plain, slack, ahead}));
}

TEST_F(Offered, TheOfferCountsEveryAnswerLineAlsoADamagedOne) {
    const fs::path file = journalAt({2026, 12, 13, 14, 0, 0}, "nynnyyny", false);
    // A column added to the fifth row by hand: that row is damage, but it was an answer.
    std::string text = fileText(file);
    std::size_t at = 0;
    for (int line = 0; line < 6 + 5; ++line)  // six header lines, then five rows
        at = text.find('\n', at) + 1;
    text.insert(at - 1, ",extra");
    writeFile(file, text);

    const auto found = interruptedJournals(root, kLater, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].journal.isDamaged());
    EXPECT_EQ(found[0].journal.answerCount(), 7u);
    const std::string offer = continuationOffer(found[0]);
    EXPECT_NE(offer.find("Steps so far: 8"), std::string::npos) << offer;
}

TEST_F(Offered, AJournalWithImpossibleSeedsIsNotOffered) {
    const fs::path file = journalAt({2026, 12, 13, 14, 0, 0}, "nyn", false);
    std::string text = fileText(file);
    const std::string seeds = "# seed outputs,20,80";
    text.replace(text.find(seeds), seeds.size(), "# seed outputs,1e300,-1e300");
    writeFile(file, text);
    EXPECT_TRUE(interruptedJournals(root, kLater, {}).empty());
}

// The last day is measured in UTC when the journal gives its start's UTC offset: a change of
// summer time or of time zone since the start does not move it.
struct WindowCase {
    std::string name;
    std::string started;  // as the started line gives it
    LocalDateTime now;
    bool offered;
};

class OfferedWithin : public testing_support::TemporaryFolderTest,
                      public testing::WithParamInterface<WindowCase> {};

TEST_P(OfferedWithin, TheLastDayInUtc) {
    const WindowCase& c = GetParam();
    writeFile(root / "run.csv", "# program,Korvanel,1.1.0\n# format,3\n# method,2," +
                                    methodCaption(2) + "\n# seed outputs,20,80\n# started," +
                                    c.started + "\n" + journalColumnsLine() +
                                    "\n1,50,50,1,41.718750000000004,36.2,47.23,0,1800\n");
    ASSERT_FALSE(readJournalFile(root / "run.csv").isDamaged());
    EXPECT_EQ(interruptedJournals(root, c.now, {}).size(), c.offered ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, OfferedWithin,
    testing::Values(
        // Started 02:40 summer time, now 02:10 winter time: half an hour later.
        WindowCase{"half_an_hour_across_the_end_of_summer_time",
                   "2026-10-25 02:40:00+02:00",
                   {2026, 10, 25, 2, 10, 0, 60},
                   true},
        // An hour after the start, the machine now in another time zone.
        WindowCase{"an_hour_later_in_another_zone",
                   "2026-12-13 10:00:00+01:00",
                   {2026, 12, 13, 5, 0, 0, -300},
                   true},
        WindowCase{"a_day_and_a_minute_later_in_another_zone",
                   "2026-12-13 10:00:00+01:00",
                   {2026, 12, 14, 5, 1, 0, -300},
                   false},
        WindowCase{"a_day_later_to_the_second",
                   "2026-12-13 10:00:00+01:00",
                   {2026, 12, 14, 10, 0, 0, 60},
                   true},
        WindowCase{
            "before_the_start", "2026-12-13 10:00:00+01:00", {2026, 12, 13, 9, 59, 0, 60}, false}),
    testing_support::CaseName());

// The answers of a continued run count their time on from the run's recorded START.
TEST_F(Offered, ContinuedAnswersTakeTheirTimeFromTheRecordedStart) {
    const LocalDateTime started{2026, 12, 13, 14, 0, 0, 60};
    std::int64_t steady = 5'000'000;
    fs::path file;
    {
        RunSession original({[this] { return root; },
                             [started] {
                                 return RunStamp{started, "d", "t"};
                             },
                             [&steady] { return steady; }});
        original.start(2, parametersOf);
        for (std::int64_t wait : {2310, 4000, 1500}) {
            steady += wait;
            ASSERT_TRUE(original.answer(1, 2).has_value());
        }
        file = original.journal().path();
    }  // gone without an end line, as in a crash
    const Journal journal = readJournalFile(file);
    ASSERT_FALSE(journal.isDamaged()) << journal.damage.front().reason;
    std::vector<std::int64_t> times;
    for (const JournalRow& row : journal.allRows())
        times.push_back(row.elapsedMs.value_or(-1));
    EXPECT_EQ(times, (std::vector<std::int64_t>{2310, 6310, 7810}));
    EXPECT_EQ(journal.header.startedAt.utcOffsetMinutes, 60);

    // Continued an hour after the start, by the wall clock, on a steady clock of its own.
    const LocalDateTime hourLater{2026, 12, 13, 15, 0, 0, 60};
    std::int64_t otherSteady = 42;
    RunSession continued({[this] { return root / "unused"; },
                          [hourLater] {
                              return RunStamp{hourLater, "d", "t"};
                          },
                          [&otherSteady] { return otherSteady; }});
    ASSERT_FALSE(continueRun(continued, file, journal, {started, "d", "t"}).has_value());
    otherSteady += 700;
    ASSERT_TRUE(continued.answer(0, 2).has_value());
    EXPECT_EQ(readJournalFile(file).lastRow()->elapsedMs, 3'600'000 + 700);
}

}  // namespace
}  // namespace korvanel
