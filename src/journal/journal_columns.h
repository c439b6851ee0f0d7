#pragma once

// The columns of a journal row, in one table. The journal's writer, its reader (with the range
// every value must lie in), the continuation of an interrupted run (which columns it compares
// with the rebuilt run), the run view and the BIDS export's per-pulse table and its column
// descriptions all walk kJournalRowColumns, so a column is one row here and cannot drift
// between them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/guide_tables.h"
#include "engine/methods.h"

namespace korvanel {

// One answer as its journal row holds it.
struct JournalRow {
    int line = 0;  // where it stands in the file, from 1; 0 for a row not read from a file
    int step = 0;  // 1..51, from 1 again after each Reset
    double shownOutput = 0;
    double recordedOutput = 0;
    int response = 0;  // 1 success (MEP), 0 failure
    double estimate = 0;
    Interval interval;  // lower_bound, upper_bound
    int stage = 0;      // the highest progress stage reached, 0..3
    // Milliseconds from the run's START to this answer (format 3 on; older rows have none).
    std::optional<std::int64_t> elapsedMs;
};

enum class JournalColumnKind {
    whole,   // digits only: "45"
    number,  // the shortest text that reads back as the same double: "41.718750000000004"
};

// A value a column may hold, with what it means (the export names each).
struct JournalColumnLevel {
    const char* value;
    const char* meaning;
};

struct JournalColumn {
    const char* name;
    int sinceFormat;  // the first journal format whose rows have this column
    JournalColumnKind kind;
    // Every value a run can produce lies from `lowest` to `highest`; the reader refuses others.
    double lowest;
    double highest;
    // The column's value in a row; nothing when the row has none (a column newer than the file,
    // or a value that was not known). A row without a value is written with an empty field in
    // this column, never with a made-up number; the reader takes an empty field back as no
    // value only in a column that allows it.
    std::optional<double> (*get)(const JournalRow&);
    void (*set)(JournalRow&, double);
    // Continuing a run compares this column of every rebuilt answer with the recorded one and
    // names it so ("the estimate"); nullptr for a column that is not compared.
    const char* comparedAs;
    // For the export: what the column holds, its units (nullptr: none) and its levels.
    const char* description;
    const char* units;
    std::span<const JournalColumnLevel> levels;
    // Whether a row may have no value here (an empty field); every other column has one in
    // every row.
    bool mayBeEmpty = false;
};

inline constexpr const char* kUnitsOfOutput = "%MSO";  // percent of the stimulator's maximum

// Confidence bounds lie within these, whatever the method, step and estimate (0..101): the
// guide tables stretch an estimate by at most this much either way.
inline constexpr double kLowestBound = -101;
inline constexpr double kHighestBound = 202;
// A run's answers come at most this long after its START (about 31 years).
inline constexpr double kLatestAnswerMs = 1e12;

inline constexpr std::array<JournalColumnLevel, 2> kResponseLevels{
    {{"0", "no response"}, {"1", "response"}}};
inline constexpr std::array<JournalColumnLevel, 4> kStageLevels{
    {{"0", "none"}, {"1", "red"}, {"2", "yellow"}, {"3", "green"}}};

// The columns of a row, in file order.
inline constexpr std::array<JournalColumn, 9> kJournalRowColumns{{
    {"step",
     1,
     JournalColumnKind::whole,
     1,
     kMaxRunSteps,
     [](const JournalRow& r) -> std::optional<double> { return r.step; },
     [](JournalRow& r, double v) { r.step = static_cast<int>(v); },
     "the step",
     "The step of the threshold search, from 1 again after each Reset.",
     nullptr,
     {},
     false},
    {"output_shown",
     1,
     JournalColumnKind::number,
     0,
     101,
     [](const JournalRow& r) -> std::optional<double> { return r.shownOutput; },
     [](JournalRow& r, double v) { r.shownOutput = v; },
     "the output shown",
     "The output on display for this pulse, unrounded.",
     kUnitsOfOutput,
     {},
     false},
    {"output_recorded",
     1,
     JournalColumnKind::number,
     0,
     101,
     [](const JournalRow& r) -> std::optional<double> { return r.recordedOutput; },
     [](JournalRow& r, double v) { r.recordedOutput = v; },
     "the output recorded",
     "The output as the search recorded it, a whole number.",
     kUnitsOfOutput,
     {},
     false},
    {"response", 1, JournalColumnKind::whole, 0, 1,
     [](const JournalRow& r) -> std::optional<double> { return r.response; },
     [](JournalRow& r, double v) { r.response = static_cast<int>(v); }, nullptr,
     "Whether the pulse evoked a response meeting the criterion.", nullptr, kResponseLevels, false},
    {"estimate",
     1,
     JournalColumnKind::number,
     0,
     101,
     [](const JournalRow& r) -> std::optional<double> { return r.estimate; },
     [](JournalRow& r, double v) { r.estimate = v; },
     "the estimate",
     "The threshold estimate after this pulse, also the next output to try.",
     kUnitsOfOutput,
     {},
     false},
    {"lower_bound",
     1,
     JournalColumnKind::number,
     kLowestBound,
     kHighestBound,
     [](const JournalRow& r) -> std::optional<double> { return r.interval.lower; },
     [](JournalRow& r, double v) { r.interval.lower = v; },
     "the lower bound",
     "The lower bound of the estimate's confidence interval.",
     kUnitsOfOutput,
     {},
     false},
    {"upper_bound",
     1,
     JournalColumnKind::number,
     kLowestBound,
     kHighestBound,
     [](const JournalRow& r) -> std::optional<double> { return r.interval.upper; },
     [](JournalRow& r, double v) { r.interval.upper = v; },
     "the upper bound",
     "The upper bound of the estimate's confidence interval.",
     kUnitsOfOutput,
     {},
     false},
    {"stage", 1, JournalColumnKind::whole, 0, 3,
     [](const JournalRow& r) -> std::optional<double> { return r.stage; },
     [](JournalRow& r, double v) { r.stage = static_cast<int>(v); }, "the stage",
     "The progress stage the run had reached after this pulse.", nullptr, kStageLevels, false},
    {"time_ms",
     3,
     JournalColumnKind::whole,
     0,
     kLatestAnswerMs,
     [](const JournalRow& r) -> std::optional<double> {
         if (!r.elapsedMs) return std::nullopt;
         return static_cast<double>(*r.elapsedMs);
     },
     [](JournalRow& r, double v) { r.elapsedMs = static_cast<std::int64_t>(v); },
     nullptr,
     "When the answer to this pulse was given, in milliseconds after the run was started.",
     "ms",
     {},
     true},
}};

// How many columns the rows of a journal of `format` have (the columns since that format).
constexpr std::size_t journalColumnCount(int format) {
    return static_cast<std::size_t>(std::count_if(
        kJournalRowColumns.begin(), kJournalRowColumns.end(),
        [format](const JournalColumn& column) { return column.sinceFormat <= format; }));
}

// The formats beyond the rows: the first with end lines, which tell an interrupted run from an
// ended one, and the first whose started line gives the UTC offset.
inline constexpr int kFirstFormatWithEnds = 2;
inline constexpr int kFirstFormatWithUtcOffset = 3;

// The newest format a column names.
constexpr int newestColumnFormat() {
    int newest = 1;
    for (const JournalColumn& column : kJournalRowColumns)
        newest = std::max(newest, column.sinceFormat);
    return newest;
}

// The format this program writes: the newest that one of its columns or lines needs. A new
// column's row names the next format, and the program writes that.
inline constexpr int kJournalFormat =
    std::max({newestColumnFormat(), kFirstFormatWithEnds, kFirstFormatWithUtcOffset});

// The formats that journals were written in, with the columns of their rows. Files of these
// formats exist and are read, so their columns never change: a new column comes with a new
// format, never into one of these.
struct WrittenFormat {
    int format;
    std::size_t columns;
};
inline constexpr std::array<WrittenFormat, 3> kWrittenFormats{{{1, 8}, {2, 8}, {3, 9}}};

constexpr bool writtenFormatsKeepTheirColumns() {
    return std::all_of(kWrittenFormats.begin(), kWrittenFormats.end(), [](WrittenFormat written) {
        return journalColumnCount(written.format) == written.columns;
    });
}
static_assert(writtenFormatsKeepTheirColumns(),
              "a new journal column names a new format (sinceFormat), never one files exist in");

// The column names line of a journal of `format`: "step,output_shown,...".
std::string journalColumnsLine(int format = kJournalFormat);

// One value as the journal writes it in `column`.
std::string journalValueText(const JournalColumn& column, double value);

// The field of a column for which the row has no value.
inline constexpr const char* kNoValueField = "";

// The row as a line of a journal of `format`, with its line feed: the columns that format has,
// each value the row lacks as kNoValueField. Rows appended to an older journal (a continued
// run) keep that journal's columns, so its readers read it whole.
std::string journalRowText(const JournalRow& row, int format = kJournalFormat);

}  // namespace korvanel
