/*
 * Turns the journal files of a folder into list entries and the texts the list shows for them.
 * summarizeJournal condenses what a journal's bytes say, and addLiveState adds the writer lock and
 * the marks, which can change while those bytes stay the same. listWith scans the folder once,
 * then adds live state and sorts newest first. RunListCache keeps summaries keyed by file stamp
 * between listings, so only new or changed journals are read again.
 */
#include "records/run_listing.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <tuple>

#include "format/number_pattern.h"
#include "platform/durable_file.h"
#include "platform/file_status.h"
#include "platform/path_text.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// Journals are picked by this extension alone; marks files are picked by kMarksExtension in the
// same scan.
constexpr const char* kJournalExtension = ".csv";

std::string damageText(const JournalDamage& damage) {
    if (damage.line == 0) return damage.reason;
    return "line " + std::to_string(damage.line) + ": " + damage.reason;
}

// Gives a default LocalDateTime when the file's status cannot be read. The offset is dropped, so
// the time sorts and shows as wall clock.
LocalDateTime lastChange(const fs::path& file) {
    const std::optional<FileStatus> status = fileStatus(file);
    if (!status) return {};
    LocalDateTime local = localTimeAt(status->modifiedSeconds());
    local.utcOffsetMinutes.reset();  // the list shows the wall clock alone
    return local;
}

// Compares lexicographically from year down to second; the UTC offset is not part of the key.
auto timeKey(const LocalDateTime& t) {
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// Lowers byte by byte; each char is cast to unsigned char first, because std::tolower takes only
// unsigned char values or EOF.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Always two decimals through the "0.00" pattern, as in "54.64".
std::string twoDecimals(double value) {
    return formatNumber(value, "0.00");
}

}  // namespace

// The entry starts with the file's time and keeps it only when there is no header. In that case
// the first damage, or a fixed text, becomes the problem, which marks the entry as no run.
RunEntry summarizeJournal(const fs::path& file, const Journal& journal,
                          const LocalDateTime& fileTime) {
    RunEntry entry;
    entry.file = file;
    entry.time = fileTime;
    if (!journal.hasHeader) {
        entry.problem = journal.damage.empty() ? "it holds no journal header"
                                               : damageText(journal.damage.front());
        return entry;
    }
    entry.time = journal.header.startedAt;
    entry.format = journal.format;
    entry.header = journal.header;
    entry.answers = journal.answerCount();
    // A run without rows keeps no estimate or interval, so its estimate and interval columns stay
    // empty.
    if (const JournalRow* last = journal.lastRow()) {
        entry.estimate = last->estimate;
        entry.interval = last->interval;
    }
    // Format 1 has no end lines, unless this program continued the run and wrote them.
    const bool endsRecorded =
        journal.format != 1 ||
        std::any_of(journal.segments.begin(), journal.segments.end(),
                    [](const JournalSegment& s) { return s.end.has_value(); });
    // Only format 1 journals can lack end lines entirely. One whose segments hold no end is "not
    // recorded" rather than counted as interrupted.
    if (!endsRecorded)
        entry.end = RunEnd::notRecorded;
    else
        entry.end = journal.ended() ? RunEnd::ended : RunEnd::interrupted;
    // Only the first damage is kept for the list.
    if (journal.isDamaged()) entry.damage = damageText(journal.damage.front());
    return entry;
}

namespace {

// What the journal's bytes say of it, alone: kept in the cache while the file is unchanged.
RunEntry readJournalSummary(const fs::path& file) {
    return summarizeJournal(file, readJournalFile(file), lastChange(file));
}

// What can change while the journal's bytes stay the same: a run without an end line that a
// writer holds locked is in progress (the lock goes with the writer), and its marks are in a
// file of their own. Marks are read only for journals in `marked` (when given): few have any.
void addLiveState(RunEntry& entry, const std::set<fs::path>* marked = nullptr) {
    // Only an interrupted run is checked for a lock, so an ended run never shows as in progress.
    // The marks are cleared first, so that a copy taken from the cache cannot keep marks whose
    // file has gone.
    if (!entry.isRun()) return;
    if (entry.end == RunEnd::interrupted && isLockedByAWriter(entry.file))
        entry.end = RunEnd::inProgress;
    entry.marks = {};
    entry.marksProblem.clear();
    if (!marked || marked->contains(marksFileOf(entry.file))) readEntryMarks(entry);
}

}  // namespace

RunEntry readRunEntry(const fs::path& file) {
    RunEntry entry = readJournalSummary(file);
    addLiveState(entry);
    return entry;
}

void readEntryMarks(RunEntry& entry) {
    if (!entry.isRun()) return;
    MarksReading reading = readMarks(entry.file);
    entry.marks = std::move(reading.marks);
    entry.marksProblem = std::move(reading.problem);
}

namespace {

// Every journal file of the folder, its summary given by `summaryOf`, with its live state,
// newest first.
template <typename SummaryOf>
RunListing listWith(const fs::path& folder, SummaryOf summaryOf) {
    // A missing folder is no problem, just no runs; any other opening error is reported in
    // folderProblem.
    RunListing listing;
    std::error_code error;
    fs::directory_iterator item(folder, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) listing.folderProblem = error.message();
        return listing;
    }
    std::set<fs::path> marked;
    // Marks files are gathered in the same pass. Live state is added only after the loop, once the
    // marked set is complete.
    for (; item != fs::directory_iterator(); item.increment(error)) {
        const fs::path& file = item->path();
        if (file.extension() == kMarksExtension) marked.insert(file);
        if (file.extension() != kJournalExtension) continue;
        listing.entries.push_back(summaryOf(file));
    }
    // The entries read before the error are still returned alongside the problem.
    if (error) listing.folderProblem = error.message();
    for (RunEntry& entry : listing.entries)
        addLiveState(entry, &marked);
    sortNewestFirst(listing.entries);
    return listing;
}

}  // namespace

RunListing listRuns(const fs::path& folder) {
    return listWith(folder, readJournalSummary);
}

// Returns nothing when the file's status cannot be read; the caller then reads the file uncached.
std::optional<RunListCache::FileStamp> RunListCache::stampOf(const fs::path& file) {
    const std::optional<FileStatus> status = fileStatus(file);
    if (!status) return std::nullopt;
    return FileStamp{status->device, status->identity, status->size, status->modifiedNanoseconds,
                     status->changedNanoseconds};
}

// A cached summary is used only when the device, inode, size and both nanosecond times all equal
// the stored stamp. Every other case reads the file and counts it in reads_.
RunEntry RunListCache::summaryOf(const fs::path& file) {
    const std::optional<FileStamp> stamp = stampOf(file);
    const auto found = kept_.find(utf8Of(file));
    if (stamp && found != kept_.end() && found->second.stamp == *stamp) {
        found->second.seen = true;
        return found->second.entry;
    }
    ++reads_;
    RunEntry entry = readJournalSummary(file);
    // A file that could not be stamped is read again every time.
    if (stamp) {
        // seen is set true so that the sweep after this listing keeps the record.
        kept_[utf8Of(file)] = Kept{*stamp, entry, true};
    } else if (found != kept_.end()) {
        // An unstampable file drops any older record, since it could never match again.
        kept_.erase(found);
    }
    return entry;
}

RunEntry RunListCache::entryOf(const fs::path& file) {
    RunEntry entry = summaryOf(file);
    addLiveState(entry);
    return entry;
}

// Clears every seen flag, lets the listing set them for files still present, then erases the rest.
// Files that left the folder are forgotten this way.
RunListing listRuns(const fs::path& folder, RunListCache& cache) {
    for (auto& [name, kept] : cache.kept_)
        kept.seen = false;
    RunListing listing =
        listWith(folder, [&cache](const fs::path& file) { return cache.summaryOf(file); });
    std::erase_if(cache.kept_, [](const auto& item) { return !item.second.seen; });
    return listing;
}

// Equal times fall back to the file name in descending order, so the order is the same from run to
// run.
void sortNewestFirst(std::vector<RunEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const RunEntry& a, const RunEntry& b) {
        if (timeKey(a.time) != timeKey(b.time)) return timeKey(a.time) > timeKey(b.time);
        return a.file.filename() > b.file.filename();
    });
}

// An empty text matches every entry, because find of an empty string returns 0.
bool subjectContains(const RunEntry& entry, std::string_view text) {
    return lowerCase(entry.header.details.subject).find(lowerCase(text)) != std::string::npos;
}

// Matches case-sensitively, and files that are no run are never included.
std::vector<RunEntry> runsOfSubject(const std::vector<RunEntry>& entries,
                                    std::string_view subject) {
    std::vector<RunEntry> runs;
    for (const RunEntry& entry : entries) {
        if (entry.isRun() && entry.header.details.subject == subject) runs.push_back(entry);
    }
    return runs;
}

std::array<std::string, kRunListColumns.size()> runListTexts(const RunEntry& entry) {
    const std::string file = utf8Of(entry.file.filename());
    // A file that is no run fills only the Run column (its status) and the File column.
    if (!entry.isRun()) return {"", "", "", "", "", "", "", "", "", statusText(entry), "", file};
    const RunDetails& details = entry.header.details;
    return {journalTimeText(entry.header.startedAt),
            details.subject,
            details.session,
            details.muscle,
            details.muscleState,
            std::to_string(entry.header.method),
            std::to_string(entry.answers),
            estimateText(entry),
            intervalText(entry),
            statusText(entry),
            entry.marksProblem.empty() ? marksSummaryText(entry.marks)
                                       : "marks cannot be read: " + entry.marksProblem,
            file};
}

std::string estimateText(const RunEntry& entry) {
    return entry.estimate ? twoDecimals(*entry.estimate) : std::string();
}

std::string intervalText(const RunEntry& entry) {
    // Gives empty text without an interval; otherwise "47.43 - 60.52".
    if (!entry.interval) return {};
    return twoDecimals(entry.interval->lower) + " - " + twoDecimals(entry.interval->upper);
}

std::string runEndText(RunEnd end) {
    switch (end) {
        case RunEnd::ended: return "ended";
        case RunEnd::interrupted: return "interrupted";
        case RunEnd::inProgress: return "in progress";
        case RunEnd::notRecorded: return "not recorded";
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

std::string statusText(const RunEntry& entry) {
    if (!entry.isRun()) return "cannot be read: " + entry.problem;
    std::string text = runEndText(entry.end);
    if (!entry.damage.empty()) text += "; damaged at " + entry.damage;
    return text;
}

}  // namespace korvanel
