/*
 * Randomized robustness tests for parseJournal. A journal in the writer's format is built by hand,
 * then damaged in thousands of seeded ways or replaced by texts assembled from reader-relevant
 * pieces and random bytes. expectConsistent checks each parse result against rules that hold for
 * any input. Mutator's mt19937 takes a fixed seed, so every run sees the same texts and a failing
 * text index can be reproduced. Both tests also count outcomes to prove that damaged, cut-short
 * and row-bearing results actually occur.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/run_journal.h"
#include "run/pest_run.h"

namespace korvanel {
namespace {

// A good journal as the writer makes it: details that need escaping, answers, a Reset with
// answers after it, and the end of the run.
std::string goodJournal() {
    // The header values match the literal lines written below, so the unmutated text must parse
    // with no damage.
    JournalHeader header = journalHeader(3, {35, 65}, {2026, 12, 13, 14, 30, 5});
    header.details.subject = "S014";
    // The notes mix a line feed, a comma, quotes, a backslash and non-ASCII text, so
    // escapeHeaderValue and csvField are both exercised.
    header.details.notes = "two\nlines, \"quoted\" \\ µV";
    PestRun run;
    // The step count is reset before the first segment and again before the second, so each
    // segment counts its steps from 1, as expectConsistent requires of undamaged journals.
    run.resetStepCount();
    run.start(35, 65, kRunSpread);
    std::string text = "# program,Korvanel,1.0.0\n# format,2\n# method,3," +
                       csvField(escapeHeaderValue(header.caption)) +
                       "\n# seed outputs,35,65\n# started,2026-12-13 14:30:05\n"
                       "# subject,S014\n# notes," +
                       csvField(escapeHeaderValue(header.details.notes)) + "\n" +
                       journalColumnsLine(2) + "\n";
    // Each 'y' records a positive answer and any other character a negative one; every data row is
    // written from the StepResult the run returns.
    const auto rows = [&](const std::string& answers) {
        for (char yn : answers) {
            const StepResult step = *run.record(yn == 'y', 3);
            text +=
                std::to_string(step.step) + "," + std::to_string(step.shownOutput) + "," +
                std::to_string(step.recordedOutput) + "," + std::to_string(step.response) + "," +
                std::to_string(step.estimate) + "," + std::to_string(step.interval.lower) + "," +
                std::to_string(step.interval.upper) + "," + std::to_string(step.cue.stage) + "\n";
        }
    };
    // Ten answers, a reset end line, then three answers and a quit end line: 13 answers in two
    // segments, as the first test asserts.
    rows("ynnyynynyy");
    text += "# ended,2026-12-13 14:41:52,reset\n";
    run.resetStepCount();
    rows("nyn");
    text += "# ended,2026-12-13 14:50:00,quit\n";
    return text;
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    // The good journal with a few bytes, pieces or lines changed, cut or repeated.
    std::string mutated(std::string text) {
        // One to six edits; the loop stops once the text is empty, because pick(0, size - 1) needs
        // at least one byte.
        const int changes = pick(1, 6);
        for (int i = 0; i < changes && !text.empty(); ++i) {
            const std::size_t at =
                static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
            switch (pick(0, 5)) {
                case 0: text[at] = static_cast<char>(pick(0, 255)); break;
                // erase clamps the count at the end of the text, so a cut near the end simply
                // removes the tail.
                case 1: text.erase(at, static_cast<std::size_t>(pick(1, 20))); break;
                case 2: text.insert(at, piece()); break;
                // Cutting at a random point is what leaves a last line without its line feed.
                case 3: text.resize(at); break;
                case 4: {
                    // Copies the line holding at, with its line feed, right after it. The first
                    // line (no earlier line feed) and an unterminated last line are never copied,
                    // and when at sits on a line feed, from equals to and an empty string is
                    // inserted.
                    const std::size_t from = text.rfind('\n', at);
                    const std::size_t to = text.find('\n', at);
                    if (from != std::string::npos && to != std::string::npos)
                        text.insert(to + 1, text.substr(from + 1, to - from));
                    break;
                }
                default: text.insert(at, randomBytes()); break;
            }
        }
        return text;
    }

    // Pieces that matter to the reader, mixed with arbitrary bytes.
    std::string random() {
        std::string text;
        // Half the texts start with the same program line as the good journal.
        if (pick(0, 1) == 0) text = "# program,Korvanel,1.0.0\n";
        const int pieces = pick(0, 60);
        for (int i = 0; i < pieces; ++i)
            text += piece();
        return text;
    }

private:
    std::string piece() {
        // Repeated entries carry double weight; the list mixes header lines, data rows, numbers in
        // odd forms, a NUL byte and non-ASCII bytes.
        static const std::vector<std::string> kPieces = {"\n",
                                                         "\n",
                                                         ",",
                                                         ",",
                                                         "\r\n",
                                                         "\"",
                                                         "\"\"",
                                                         "\\",
                                                         "\\n",
                                                         "# ",
                                                         "#",
                                                         "1",
                                                         "0",
                                                         "51",
                                                         "52",
                                                         "-1",
                                                         "47,5",
                                                         "47.5",
                                                         "1e308",
                                                         "nan",
                                                         "inf",
                                                         "-0",
                                                         " ",
                                                         "# format,2\n",
                                                         "# method,2,x\n",
                                                         "# seed outputs,20,80\n",
                                                         "# started,2026-12-13 14:30:05\n",
                                                         "# subject,S\n",
                                                         "# ended,2026-12-13 14:41:52,reset\n",
                                                         "# ended,2026-12-13 14:41:52,start\n",
                                                         journalColumnsLine(2),
                                                         "1,50,50,1,41.7,36.2,47.23,0\n",
                                                         "2,41.7,42,0,45.25,39.1,51.4,3\n",
                                                         std::string(1, '\0'),
                                                         "\xc3\xa9",
                                                         "\xff"};
        // One pick in four yields random bytes; otherwise every list entry is equally likely.
        return pick(0, 3) == 0 ? randomBytes()
                               : kPieces[static_cast<std::size_t>(
                                     pick(0, static_cast<int>(kPieces.size()) - 1))];
    }
    std::string randomBytes() {
        std::string bytes;
        const int count = pick(1, 12);
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>(pick(0, 255));
        return bytes;
    }
    // uniform_int_distribution includes both ends, so pick(0, 255) covers every byte value.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // With a fixed seed this generator yields the same sequence of texts on every run.
    std::mt19937 random_;
};

// What holds for whatever the reader was given.
void expectConsistent(const Journal& journal, const std::string& text) {
    // Rows across all segments must come in strictly rising line order, with steps from 1 to
    // kMaxSteps, responses 0 or 1 and stages 0 to 3.
    int previousLine = 0;
    for (const JournalRow& row : journal.allRows()) {
        ASSERT_GT(row.line, previousLine);
        previousLine = row.line;
        ASSERT_GE(row.step, 1);
        ASSERT_LE(row.step, PestRun::kMaxSteps);
        ASSERT_TRUE(row.response == 0 || row.response == 1);
        ASSERT_GE(row.stage, 0);
        ASSERT_LE(row.stage, 3);
    }
    // Steps rise within a segment; without damage they count 1, 2, 3, ...
    for (const JournalSegment& segment : journal.segments) {
        for (std::size_t i = 0; i < segment.rows.size(); ++i) {
            if (i > 0) {
                ASSERT_GT(segment.rows[i].step, segment.rows[i - 1].step);
            }
            if (!journal.isDamaged()) {
                ASSERT_EQ(segment.rows[i].step, static_cast<int>(i) + 1);
            }
        }
    }
    for (const JournalDamage& damage : journal.damage)
        ASSERT_FALSE(damage.reason.empty());
    // However broken the text, the damage list stays at 101 entries or fewer.
    ASSERT_LE(journal.damage.size(), 101u);
    // A last line without its line feed is reported as cut short once the text reads as a
    // journal (a text that is none is not read that far).
    const bool cutShort = !text.empty() && !text.ends_with('\n');
    // truncatedLine may be set only if the text is non-empty and lacks a final line feed.
    if (journal.truncatedLine) {
        ASSERT_TRUE(cutShort);
    }
    if (cutShort && !journal.segments.empty()) {
        ASSERT_TRUE(journal.truncatedLine.has_value());
    }
}

// Thousands of damaged journals and odd texts: the reader never crashes (the test build runs
// under the sanitizers) or loops, and whatever it reads keeps its promises.
TEST(JournalReaderRandom, MutatedJournalsReadSafely) {
    const std::string good = goodJournal();
    // The unmutated text must read clean; on failure the first damage line and its reason are
    // printed.
    const Journal sound = parseJournal(good);
    ASSERT_FALSE(sound.isDamaged())
        << sound.damage.front().line << ": " << sound.damage.front().reason;
    ASSERT_EQ(sound.answerCount(), 13u);

    Mutator mutator(20261213u);
    int damaged = 0;
    int truncated = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string text = mutator.mutated(good);
        const Journal journal = parseJournal(text);
        // On failure the index and full text are printed, and with the fixed seed that is enough
        // to reproduce the case.
        ASSERT_NO_FATAL_FAILURE(expectConsistent(journal, text)) << "text #" << i << "\n" << text;
        damaged += journal.isDamaged();
        truncated += journal.truncatedLine.has_value();
    }
    // Both outcomes were really exercised.
    EXPECT_GT(damaged, 2500);
    EXPECT_LT(damaged, 9500);
    EXPECT_GT(truncated, 500);
}

TEST(JournalReaderRandom, AnyBytesReadSafely) {
    Mutator mutator(7u);
    int withRows = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = mutator.random();
        const Journal journal = parseJournal(text);
        ASSERT_NO_FATAL_FAILURE(expectConsistent(journal, text)) << "text #" << i << "\n" << text;
        withRows += journal.answerCount() > 0;
    }
    // At least one random text must yield answers, so the row checks in expectConsistent were
    // reached.
    EXPECT_GT(withRows, 0);
}

}  // namespace
}  // namespace korvanel
