#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/guide_tables.h"
#include "journal/journal_reader.h"
#include "journal/run_journal.h"
#include "journal/run_marks.h"

namespace korvanel {

// The runs looked back on: what the run browser and korvanel-runs show of the journals in the
// runs folder. Every file is read through the journal reader, which never writes, waits or
// takes more than a journal's size; a line still being written is left out, so a run is never
// shown half-read.

// How a run came to its last answer.
enum class RunEnd {
    ended,        // START of another run, Reset or Quit closed it
    interrupted,  // the program stopped while it was under way
    inProgress,   // under way now: a Korvanel holds its journal locked
    notRecorded,  // written before journals recorded the end of a run
};

// One journal file of the folder. A file that is not a journal that can be read has `problem`
// and nothing but its file and time; a run keeps only what the list shows, not its rows.
struct RunEntry {
    std::filesystem::path file;
    std::string problem;  // why the file cannot be read as a journal; empty for a run
    LocalDateTime time;   // the run's start; for a file that cannot be read, its last change

    int format = 1;
    JournalHeader header;  // method, its caption, start time and the subject and session details
    std::size_t answers = 0;
    std::optional<double> estimate;  // the final estimate: the latest answer's
    std::optional<Interval> interval;
    RunEnd end = RunEnd::interrupted;
    std::string damage;  // the first line that is not as the program writes it ("line 12: ...")
    RunMarks marks;      // what the operator marked on the run afterwards
    std::string marksProblem;  // why its marks file could not be read; empty when it could

    bool isValid() const { return !marks.notValid; }

    bool isRun() const { return problem.empty(); }
};

// What a journal shows in the list; `time` is the file's last change, used when it is no run.
RunEntry summarizeJournal(const std::filesystem::path& file, const Journal& journal,
                          const LocalDateTime& fileTime);

// One file of the folder as the list shows it, read now, with its marks: a journal without an
// end line that a writer holds locked is a run in progress.
RunEntry readRunEntry(const std::filesystem::path& file);
// Reads the marks file beside the entry's journal into the entry.
void readEntryMarks(RunEntry& entry);

struct RunListing {
    std::vector<RunEntry> entries;  // newest first
    std::string folderProblem;      // why the folder could not be read; empty when it could
};

// Every "*.csv" in `folder`, newest first (a missing folder holds no runs).
RunListing listRuns(const std::filesystem::path& folder);

// The entries of a folder's journals as they were read, each with the file's identity, size and
// times of change at that reading: listing the folder again reads only the journals that are
// new or changed since, and forgets those that went. A folder of years is read whole once.
class RunListCache {
public:
    // The file's entry as the list shows it: what its bytes say, kept while the file is
    // unchanged, with its lock and marks read now.
    RunEntry entryOf(const std::filesystem::path& file);
    std::size_t size() const { return kept_.size(); }
    // How many files were read (not taken from the cache) so far.
    std::size_t reads() const { return reads_; }

private:
    friend RunListing listRuns(const std::filesystem::path& folder, RunListCache& cache);
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1;
        std::int64_t modified = 0;  // ns
        std::int64_t changed = 0;   // ns
        bool operator==(const FileStamp&) const = default;
    };
    struct Kept {
        FileStamp stamp;
        RunEntry entry;
        bool seen = false;
    };
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);
    // What the file's bytes say, kept while they are unchanged (its lock and marks are read
    // anew every time).
    RunEntry summaryOf(const std::filesystem::path& file);
    std::unordered_map<std::string, Kept> kept_;
    std::size_t reads_ = 0;
};

// listRuns through a cache: the same listing, reading only what changed since the last one.
RunListing listRuns(const std::filesystem::path& folder, RunListCache& cache);

// Newest first: by time, then by file name, last first.
void sortNewestFirst(std::vector<RunEntry>& entries);

// Whether the run's subject identifier holds `text`, letter case aside (typing a filter).
bool subjectContains(const RunEntry& entry, std::string_view text);
// The runs whose subject identifier is exactly `subject`.
std::vector<RunEntry> runsOfSubject(const std::vector<RunEntry>& entries, std::string_view subject);

// The columns of the list, the same in the run browser and in korvanel-runs.
// The muscle state stands beside the muscle: a threshold found at rest and one found with the
// muscle active are never to be taken for each other.
inline constexpr std::array<const char*, 12> kRunListColumns{
    "Started", "Subject",     "Session",  "Muscle", "Muscle state", "Method",
    "Answers", "MT estimate", "Interval", "Run",    "Marks",        "File"};
// An entry's text in each of those columns; a file that is no run shows its status and name.
std::array<std::string, kRunListColumns.size()> runListTexts(const RunEntry& entry);

// Texts of a run, the same in the browser and on the command line.
std::string estimateText(const RunEntry& entry);  // "54.64"; empty without an answer
std::string intervalText(const RunEntry& entry);  // "47.43 - 60.52"; empty without an answer
// "ended", "interrupted", "in progress", "not recorded"
std::string runEndText(RunEnd end);
// "ended", "interrupted", "not recorded", each followed by "; damaged at line 12: ..." when a
// line is damaged; "cannot be read: ..." for a file that is no run.
std::string statusText(const RunEntry& entry);

}  // namespace korvanel
