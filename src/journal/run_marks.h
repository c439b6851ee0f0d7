#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "journal/run_details.h"
#include "platform/durable_file.h"

namespace korvanel {

// What an operator says about a run after it: that it is not valid (and why), a free note, and
// that it is the session's threshold when a session has several runs. The journal holds what
// was measured and is never changed; the marks live in a small file of their own beside it,
// named after it ("S014_2026-12-13_143005.marks" beside "S014_2026-12-13_143005.csv"),
// written whole or not at all (platform/durable_file.h), so a mark can be changed any number of
// times while the measured rows stay exactly as they were written. Without marks there is no
// such file.
//
//   # Korvanel run marks,1
//   valid,0
//   reason,coil moved
//   note,"first line\nsecond, with a comma"
//   session_threshold,1
//
// Values are written as the journal writes its header values (a backslash, a line break and a
// carriage return escaped; a comma, a quote or blanks at the ends put in double quotes). A
// marks file is read as untrusted: a regular file of at most kMaxMarksBytes, the first line as
// above, each key once, "valid" and "session_threshold" 0 or 1, texts within their lengths.
struct RunMarks {
    bool notValid = false;
    std::string notValidReason;  // why, when not valid: one of kNotValidReasons or typed
    std::string note;            // free text, may hold line breaks
    bool sessionThreshold = false;

    bool operator==(const RunMarks&) const = default;
    bool isEmpty() const { return *this == RunMarks{}; }
};

inline constexpr std::array<const char*, 4> kNotValidReasons{"coil moved", "subject moved",
                                                             "wrong keys", "other"};
inline constexpr std::size_t kMaxMarksBytes = 16384;
inline constexpr std::size_t kMaxReasonLength = 200;
inline constexpr std::size_t kMaxNoteLength = 4000;
inline constexpr std::string_view kMarksExtension = ".marks";
inline constexpr std::string_view kMarksFirstLine = "# Korvanel run marks,1";

// The marks file of a journal.
std::filesystem::path marksFileOf(const std::filesystem::path& journal);

// The file's text; empty marks are written as the first line alone.
std::string marksText(const RunMarks& marks);

// Marks read back; `problem` says what is wrong with a file that is not as written here (the
// marks are then empty: a damaged file marks nothing).
struct MarksReading {
    RunMarks marks;
    std::string problem;
};
MarksReading parseMarks(std::string_view text);

// The marks of a journal: empty without a marks file.
MarksReading readMarks(const std::filesystem::path& journal);
// Writes the marks of a journal. Nothing when they are on the disk.
std::optional<FileError> writeMarks(const std::filesystem::path& journal, const RunMarks& marks);

// "not valid: coil moved", "session's threshold", "note", joined by "; " (the list's column).
std::string marksSummaryText(const RunMarks& marks);

// Whether two runs compete for one session's threshold: the same subject and session, and the
// same muscle in the same state. A threshold found with the muscle active lies well below the
// resting one, two muscles have thresholds of their own, and each sets its own doses: a
// session that measured FDI at rest, FDI active and APB at rest has three thresholds, and
// marking one of them leaves the other two alone. A detail not given is a value of its own
// ("state not given" is not "rest").
bool shareASessionThreshold(const RunDetails& a, const RunDetails& b);

}  // namespace korvanel
