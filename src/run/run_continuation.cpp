#include "run/run_continuation.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <system_error>

#include "format/number_text.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// Seconds since the epoch of a wall-clock moment in local time.
std::time_t secondsOf(const LocalDateTime& at) {
    std::tm local{};
    local.tm_year = at.year - 1900;
    local.tm_mon = at.month - 1;
    local.tm_mday = at.day;
    local.tm_hour = at.hour;
    local.tm_min = at.minute;
    local.tm_sec = at.second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

bool startedWithin(const LocalDateTime& started, const LocalDateTime& now, int hours) {
    const double age = std::difftime(secondsOf(now), secondsOf(started));
    return age >= 0 && age <= hours * 3600.0;
}

bool isOffered(const Journal& journal, const LocalDateTime& now) {
    return journal.hasHeader && journal.format >= kJournalFormat && journal.interrupted() &&
           startedWithin(journal.header.startedAt, now, kContinueWithinHours);
}

bool isLater(const LocalDateTime& a, const LocalDateTime& b) {
    return std::difftime(secondsOf(a), secondsOf(b)) > 0;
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

// "the estimate: the journal has 52.5, the answers give 52.75"
std::optional<std::string> firstDifference(const JournalRow& row, const StepResult& step) {
    struct Field {
        const char* name;
        double recorded;
        double rebuilt;
    };
    const Field fields[] = {
        {"the step", double(row.step), double(step.step)},
        {"the output shown", row.shownOutput, step.shownOutput},
        {"the output recorded", row.recordedOutput, step.recordedOutput},
        {"the estimate", row.estimate, step.estimate},
        {"the lower bound", row.interval.lower, step.interval.lower},
        {"the upper bound", row.interval.upper, step.interval.upper},
        {"the stage", double(row.stage), double(step.cue.stage)},
    };
    for (const Field& field : fields) {
        if (field.recorded == field.rebuilt) continue;
        return std::string(field.name) + " is " + numberText(field.recorded) +
               " in the journal, but the answers give " + numberText(field.rebuilt);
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
    text += "Steps so far: " + std::to_string(journal.answerCount()) + "\n";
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
    session.resumeJournal(file);
    return std::nullopt;
}

}  // namespace korvanel
