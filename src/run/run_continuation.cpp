#include "run/run_continuation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>

#include "format/number_text.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The run started at most `hours` before `now`, measured in UTC where the journal gives the
// start's offset (a change of summer time or time zone since then does not count).
bool startedWithin(const LocalDateTime& started, const LocalDateTime& now, int hours) {
    const std::int64_t age = epochSeconds(now) - epochSeconds(started);
    return age >= 0 && age <= std::int64_t{hours} * 3600;
}

bool isOffered(const Journal& journal, const LocalDateTime& now) {
    return journal.hasHeader && journal.format >= kFirstFormatWithEnds && journal.interrupted() &&
           startedWithin(journal.header.startedAt, now, kContinueWithinHours);
}

bool isLater(const LocalDateTime& a, const LocalDateTime& b) {
    return epochSeconds(a) > epochSeconds(b);
}

// The method an answer given after a Reset was read with: the method buttons are free then, so
// it is the one whose tables and stages give the row's interval and stage. The method before
// is tried first; when none fits, it stays, and the check of the row says what disagrees.
int methodOfRow(const JournalRow& row, int before, const GuideTables& tables) {
    std::array<int, kMethodCount + 2> candidates{before, 1, 2, 3, 4, kNoMethod};
    for (int method : candidates) {
        const bool selected = method >= 1 && method <= kMethodCount;
        const Interval interval =
            selected ? tables.interval(method, row.step, row.estimate) : Interval{};
        if (interval.lower == row.interval.lower && interval.upper == row.interval.upper &&
            progressStage(method, row.step) == row.stage) {
            return method;
        }
    }
    return before;
}

// "the estimate is 52.5 in the journal, but the answers give 52.75": the first column that
// continuing compares and that differs.
std::optional<std::string> firstDifference(const JournalRow& row, const StepResult& step) {
    const JournalRow rebuilt = journalRowOf(step, std::nullopt);
    for (const JournalColumn& column : kJournalRowColumns) {
        if (column.comparedAs == nullptr) continue;
        const std::optional<double> recorded = column.get(row);
        const std::optional<double> given = column.get(rebuilt);
        if (!recorded || !given || *recorded == *given) continue;
        return std::string(column.comparedAs) + " is " + numberText(*recorded) +
               " in the journal, but the answers give " + numberText(*given);
    }
    return std::nullopt;
}

// Gives the journal's answers again through `session`, checking each row.
std::optional<ContinuationRefusal> rebuild(RunSession& session, const Journal& journal,
                                           const RunStamp& stamp, const ContinuationView& view) {
    const JournalHeader& header = journal.header;
    const RunParameters parameters{header.seeds.lower, header.seeds.upper, kRunSpread};
    const std::optional<double> first =
        session.startContinued(header.method, parameters, stamp, header.details);
    if (!first) return ContinuationRefusal{0, "a run is already under way"};
    if (view.started) view.started(header.method, parameters, *first);

    int method = header.method;
    bool underWay = true;
    for (const JournalSegment& segment : journal.segments) {
        for (const JournalRow& row : segment.rows) {
            // During the run its method is locked; after a Reset the buttons are free.
            if (!underWay) method = methodOfRow(row, method, session.run().tables);
            const std::optional<StepResult> step = session.answer(row.response, method);
            if (!step) return ContinuationRefusal{row.line, "the run holds no further answer"};
            if (const auto difference = firstDifference(row, *step)) {
                return ContinuationRefusal{row.line, *difference};
            }
            if (view.answered) view.answered(*step, method);
        }
        if (segment.end) {
            session.reset();
            underWay = false;
            if (view.reset) view.reset();
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<InterruptedJournal> interruptedJournals(const fs::path& folder,
                                                    const LocalDateTime& now,
                                                    const std::vector<fs::path>& passedOver) {
    std::vector<InterruptedJournal> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        if (path.extension() != ".csv") continue;
        if (std::find(passedOver.begin(), passedOver.end(), path) != passedOver.end()) continue;
        if (isLockedByAWriter(path)) continue;  // another Korvanel's run under way
        Journal journal = readJournalFile(path);
        if (isOffered(journal, now)) found.push_back({path, std::move(journal)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return isLater(a.journal.header.startedAt, b.journal.header.startedAt);
    });
    return found;
}

std::string continuationRefusalMessage(const fs::path& file, const ContinuationRefusal& refusal) {
    const std::string where =
        refusal.line > 0 ? "Line " + std::to_string(refusal.line) + ": " : std::string();
    return "The interrupted run cannot be continued.\n\n" + where + refusal.reason +
           ".\n\nJournal: " + file.string() +
           "\n\nThe journal is left as it is; Korvanel will not offer it again.";
}

std::string continuationOffer(const InterruptedJournal& found) {
    const Journal& journal = found.journal;
    const JournalHeader& header = journal.header;
    std::string text = "A run was interrupted before it ended. Continue it where it stopped?\n\n";
    if (!header.details.subject.empty()) text += "Subject: " + header.details.subject + "\n";
    text += "Started: " + journalTimeText(header.startedAt) + "\n";
    text += "Method: " + (header.caption.empty() ? std::string("none") : header.caption) + "\n";
    // Every answer line counts, also one that continuing will refuse as damaged.
    text += "Steps so far: " + std::to_string(journal.answerLines) + "\n";
    if (journal.truncatedLine) {
        text += "\nIts last line (line " + std::to_string(*journal.truncatedLine) +
                ") was cut short when the program stopped; it is left out.\n";
    }
    text += "\nJournal: " + found.path.string();
    return text;
}

std::optional<ContinuationRefusal> continueRun(RunSession& session, const fs::path& file,
                                               const Journal& journal, const RunStamp& stamp,
                                               const ContinuationView& view) {
    if (!session.isUntouched()) return ContinuationRefusal{0, "a run has already begun"};
    if (journal.isDamaged()) {
        const JournalDamage& damage = journal.damage.front();
        return ContinuationRefusal{damage.line, damage.reason};
    }
    if (!journal.hasHeader) return ContinuationRefusal{0, "the journal has no complete header"};

    RunSession check;  // keeps no journal
    if (auto refusal = rebuild(check, journal, stamp, {})) return refusal;
    rebuild(session, journal, stamp, view);
    const JournalRow* last = journal.lastRow();
    session.resumeJournal(file, last ? last->elapsedMs.value_or(0) : 0);
    return std::nullopt;
}

}  // namespace korvanel
