#include "run/run_continuation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <vector>

#include "format/number_text.h"
#include "platform/durable_file.h"
#include "platform/file_status.h"
#include "platform/path_text.h"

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
    std::vector<int> candidates{before};
    for (const Method& method : kMethods)
        candidates.push_back(method.number);
    candidates.push_back(kNoMethod);
    for (int method : candidates) {
        const bool selected = methodRow(method) != nullptr;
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
    // Take-backs belong to the run from START; a Reset after them ended that run.
    if (underWay) {
        std::vector<ReportTakeBack> takenBack;
        for (const JournalRow& row : journal.takenBack)
            takenBack.push_back({row.step, row.response, row.recordedOutput});
        session.restoreTakeBacks(takenBack);
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The journal window is narrowed cheaply before any journal is read (a folder of years holds
// thousands of them): by the date in the file's name, by the time the file last changed, and
// by its last line. The first two are told apart generously, so that no clock change (summer
// time, a time zone, a clock set by hand) drops a journal that is still within the window: a
// name or a file time after now is kept, and the last day's journal is read in full.

// Days either side of a name's date (the local date of its start) that any time zone allows.
constexpr int kNameDateSlackDays = 2;
// Seconds a file time may lie before the window's start and still be looked at (a clock set
// forward and back again).
constexpr std::int64_t kFileTimeSlackSeconds = 3600;
// A journal's last line is at most this long; the tail read holds it whole.
constexpr std::size_t kTailBytes = 4096;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The date in a journal's name, "S014_2026-12-13_143005.csv", as days since 1970-01-01.
std::optional<std::int64_t> nameDay(const std::string& name) {
    constexpr std::string_view kPattern = "dddd-dd-dd_dddddd";
    if (name.size() < kPattern.size()) return std::nullopt;
    for (std::size_t at = name.size() - kPattern.size() + 1; at-- > 0;) {
        bool matches = true;
        for (std::size_t i = 0; i < kPattern.size() && matches; ++i) {
            matches = kPattern[i] == 'd' ? isDigit(name[at + i]) : name[at + i] == kPattern[i];
        }
        if (!matches) continue;
        const auto number = [&](std::size_t from, std::size_t count) {
            int value = 0;
            for (std::size_t i = 0; i < count; ++i)
                value = value * 10 + (name[at + from + i] - '0');
            return value;
        };
        const std::chrono::year_month_day date{std::chrono::year(number(0, 4)),
                                               std::chrono::month(number(5, 2)),
                                               std::chrono::day(number(8, 2))};
        if (!date.ok()) return std::nullopt;
        return std::chrono::sys_days(date).time_since_epoch().count();
    }
    return std::nullopt;
}

std::int64_t dayOf(const LocalDateTime& at) {
    const std::chrono::year_month_day date{std::chrono::year(at.year),
                                           std::chrono::month(static_cast<unsigned>(at.month)),
                                           std::chrono::day(static_cast<unsigned>(at.day))};
    return std::chrono::sys_days(date).time_since_epoch().count();
}

// Whether the file's last whole line is an end line: its run ended, so it is never offered.
bool endsWithEndLine(const fs::path& file) {
    const SmallFile tail = readFileTail(file, kTailBytes);
    if (tail.status != SmallFile::Status::read) return false;
    std::string_view text = tail.bytes;
    const std::size_t lastEnd = text.rfind('\n');
    if (lastEnd == std::string_view::npos) return false;
    text = text.substr(0, lastEnd);
    const std::size_t lineStart = text.rfind('\n');
    const std::string_view line =
        lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
    return line.starts_with(std::string("# ") + kJournalEndedKey + ",");
}

// Whether a journal may still be offered as far as its name and file time tell.
bool mayBeWithinWindow(const fs::path& path, std::int64_t nowDay, std::int64_t windowStart) {
    if (const auto day = nameDay(utf8Of(path.filename()));
        day && *day < nowDay - kNameDateSlackDays)
        return false;
    const std::optional<FileStatus> status = fileStatus(path);
    if (!status) return true;  // the reader says what is wrong
    return status->modifiedSeconds() >= windowStart - kFileTimeSlackSeconds;
}

}  // namespace

std::vector<InterruptedJournal> interruptedJournals(const fs::path& folder,
                                                    const LocalDateTime& now,
                                                    const std::vector<fs::path>& passedOver) {
    const std::int64_t nowDay = dayOf(now);
    const std::int64_t windowStart = epochSeconds(now) - std::int64_t{kContinueWithinHours} * 3600;
    std::vector<InterruptedJournal> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        if (path.extension() != ".csv") continue;
        if (std::find(passedOver.begin(), passedOver.end(), path) != passedOver.end()) continue;
        if (!mayBeWithinWindow(path, nowDay, windowStart)) continue;
        if (isLockedByAWriter(path)) continue;  // another Korvanel's run under way
        if (endsWithEndLine(path)) continue;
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
           ".\n\nJournal: " + utf8Of(file) +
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
    text += "\nJournal: " + utf8Of(found.path);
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
