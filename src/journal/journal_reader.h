#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/guide_tables.h"
#include "journal/journal_columns.h"
#include "journal/run_journal.h"

namespace korvanel {

// Reading run journals back: the one reader of the files RunJournal writes, for everything
// that looks at past runs (continuing an interrupted run, the run browser, exports). It takes
// any text and never throws, crashes or loops on it; whatever does not read as a journal line
// is reported as damage with its line number and the reason.
//
// Three formats are read. Format 1 has no "# format" line and no details:
//
//   # program,Korvanel,1.0.0
//   # method,2,Threshold estimation in the range from 20% to 80% stimulator output
//   # seed outputs,20,80
//   # started,2026-12-13 14:30:05
//   step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage
//   1,50,50,1,41.71875,36.2,47.23,0
//
// Format 2 adds "# format,2" after the program line, one line per detail that was set after
// the started line ("# subject,S014"; values escaped, see escapeHeaderValue), and an end line
// "# ended,2026-12-13 14:41:52,reset" each time the run ends (why: start, reset or quit).
// Answers given after Reset go on in the same file with steps from 1 again, so rows may
// follow an end line; they extend the same trial log. Format 3 ("# format,3") adds the column
// time_ms to every row (milliseconds from START to the answer; an empty field where a row has
// no time) and writes the started line with the UTC offset of its local time:
// "# started,2026-12-13 14:30:05+01:00". A line "# taken back,<step>" after the latest row of
// the run under way takes that answer back: the row is left out of everything read here, as if
// it had never been written, and the next row is that step again. A take-back of any other
// step, or after an end line, is damage. Take-backs came with format 3; a run of an older
// format continued by this program gets them too (and end lines, in format 1), while its rows
// keep the columns of their format.
//
// Numbers are read exactly as written, with "." as the decimal point only: "47,5" is damage,
// never 47.5. Every value must be one a run can produce (kJournalRowColumns gives each
// column's range; a lower bound is never above its upper bound; the seed outputs are those of
// the run's method): anything else is damage, so that no value from a file can make a later
// loop or plot run away. What every real run has is checked too: each interval is the one the
// guide tables give the row's estimate at its step (in some method, or 0 to 0 with none
// selected), the times of the answers never go back, and a format-3 start has its UTC offset.
// A format newer than this program's is refused as a whole, never read as if it were known.

// An end line: when and why the run (or its part since the last Reset) ended.
struct JournalEnd {
    int line = 0;
    LocalDateTime at;
    std::string why;  // "start", "reset" or "quit"
};

// The rows from the start of the file, or from one end line, up to the next end line. The
// first segment holds the run from START; every later one the answers given after a Reset,
// which continue the same trial log. Steps count 1, 2, 3, ... in each segment, but for rows
// left out as damage.
struct JournalSegment {
    std::vector<JournalRow> rows;
    std::optional<JournalEnd> end;  // the end line that closed these rows, if one did
};

// Something that is not as the program writes it. Line 0 means the file as a whole (it could
// not be opened or read, or it is too large to be a journal).
struct JournalDamage {
    int line = 0;
    std::string reason;
};

struct Journal {
    int format = 1;              // 1 without a "# format" line
    std::string programVersion;  // the version of the program that wrote the file
    JournalHeader header;        // method, caption, seed outputs, start time and details
    bool hasHeader = false;      // program, method, seed outputs, started and columns all read
    std::vector<JournalSegment> segments;  // in file order; empty only when no column row
    std::vector<JournalDamage> damage;     // in file order; empty for a sound journal
    // The rows the take-back lines took back, in file order (all of the first segment).
    std::vector<JournalRow> takenBack;
    // Every line after the column names that stands for an answer, read or left out as
    // damage, less the answers taken back: what the operator answered as far as the file
    // tells.
    std::size_t answerLines = 0;
    // The last line when the text does not end with a line feed (a crash while it was being
    // written): it is left out of everything above and is not counted as damage.
    std::optional<int> truncatedLine;

    bool isDamaged() const { return !damage.empty(); }
    // The run ended by START, Reset or Quit: the last thing in the file is an end line.
    bool ended() const;
    // Not ended: the program stopped while the run was under way (or, in format 1, which has no
    // end lines, the program could not say).
    bool interrupted() const { return !ended(); }
    // Every row of every segment.
    std::size_t answerCount() const;
    // The latest answer, whose estimate and interval are the run's final ones; nullptr when
    // the file holds no answer.
    const JournalRow* lastRow() const;
    // Every row in file order.
    std::vector<JournalRow> allRows() const;
};

// Reads the text of a journal.
Journal parseJournal(std::string_view text);

// Journals are small; a file larger than this is not one and is not read.
inline constexpr std::size_t kMaxJournalBytes = 1 << 20;

// Reads the journal file at `path`. Only a regular file is read, without waiting on it (a FIFO
// or a device named *.csv gives damage at line 0, never a hang), and at most
// kMaxJournalBytes of it. A file that cannot be read gives a Journal with the system's reason
// ("Permission denied", "Not a regular file", ...) as damage at line 0.
Journal readJournalFile(const std::filesystem::path& path);

}  // namespace korvanel
