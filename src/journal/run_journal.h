#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/methods.h"
#include "journal/journal_columns.h"
#include "journal/run_details.h"
#include "platform/durable_file.h"
#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace korvanel {

// The run journal: every accepted answer of a run is appended to a CSV file of that run the
// moment it is made, and is on the disk (written, flushed, fsync'ed) before the call returns.
// A crash, a power cut or a slip onto Quit a moment later loses nothing already on screen.
//
// One file per run, named by the subject identifier (made safe for file names, left out when
// no subject is given) and the run's start time, "S014_2026-12-13_143005.csv", or
// "S014_2026-12-13_143005_2.csv", "_3", ... when that name is taken (files are created
// exclusively, so two runs never share one). The file is plain CSV, decimal point "." in every
// locale; its comment lines start with "#" and each is one line of the file:
//
//   # program,Korvanel,1.0.0
//   # format,3
//   # method,2,Threshold estimation in the range from 20% to 80% stimulator output
//   # seed outputs,20,80
//   # started,2026-12-13 14:30:05+01:00   (local time and its UTC offset)
//   # subject,S014                      (one line per detail that is set, in kDetailFields
//   # muscle,FDI                         order; values escaped by escapeHeaderValue)
//   step,output_shown,output_recorded,response,estimate,lower_bound,upper_bound,stage,time_ms
//   1,45,45,0,52.5,...,2310
//   ...
//   # taken back,7
//   ...
//   # ended,2026-12-13 14:41:52,reset
//
// one row per answer in the order they were made, its columns as kJournalRowColumns has them
// (time_ms: milliseconds from START to the answer, on a clock that never jumps). Numbers are
// written exactly (the shortest text that reads back as the same double), so the rows carry the
// very values behind the history lines. When the run ends by Reset, by the next START or by
// Quit, an end line says when and why; a file whose last line is not an end line was cut
// short. Answers after Reset go on into the same file with steps counted from 1 again, as the
// trial log goes on, until the next START begins a new file; their end comes with that START
// or Quit.
//
// An answer taken back during the run keeps its row; the line "# taken back,<step>" follows,
// naming the step of the run's latest answer still standing, and the run goes on as if that
// row had never been written (the next answer is that step again). Take-backs in a row name
// the steps down from the latest: "# taken back,7", "# taken back,6". A reader that does not
// know the line finds a comment line after the column names and reports damage rather than
// counting the answer.
//
// The journal never stops a run: when its folder or file cannot be created or written (or
// there is no folder for it at all), it stops writing for that run, keeps the path and the
// reason, and offers a message for the operator once. It throws nothing on a file error and
// never waits for anyone.

// The moment `seconds` after `at`, in the same local time and UTC offset (a run that crosses a
// change of daylight saving time goes on in its start's offset, which names the same moment).
LocalDateTime laterBy(const LocalDateTime& at, std::int64_t seconds);

// "2026-12-13_143005": the file name of a journal started then, without suffix and extension.
std::string journalFileStem(const LocalDateTime& time);

// "S014_2026-12-13_143005": the same, begun by the subject identifier made safe for file
// names; without a usable subject, as above.
std::string journalFileStem(const LocalDateTime& time, std::string_view subject);

// "2026-12-13 14:30:05": a moment as the end lines give it, and as the operator is shown it.
std::string journalTimeText(const LocalDateTime& time);
// Its two halves: "2026-12-13" and "14:30:05".
std::string journalDateText(const LocalDateTime& time);
std::string journalClockText(const LocalDateTime& time);
// "2026-12-13 14:30:05+01:00": as the started line gives it; without an offset when the moment
// has none.
std::string journalStartedText(const LocalDateTime& time);

// Why a run ended, as its end line says it.
enum class JournalEndReason { start, reset, quit };
// "start", "reset", "quit".
const char* journalEndText(JournalEndReason why);

// The words of the journal format: its program name and format number, the keys of its
// comment lines (details are keyed by kDetailFields).
inline constexpr const char* kJournalProgramName = "Korvanel";
inline constexpr const char* kJournalProgramKey = "program";
inline constexpr const char* kJournalFormatKey = "format";
inline constexpr const char* kJournalMethodKey = "method";
inline constexpr const char* kJournalSeedsKey = "seed outputs";
inline constexpr const char* kJournalStartedKey = "started";
inline constexpr const char* kJournalEndedKey = "ended";
inline constexpr const char* kJournalTakenBackKey = "taken back";

// What the comment lines at the top of a journal say about its run.
struct JournalHeader {
    int method = kNoMethod;
    std::string caption;  // the method's wording as its radio button shows it
    SeedRange seeds;      // the failure and success seed outputs of the trial log
    LocalDateTime startedAt;
    RunDetails details;  // the subject and session details the run was started with
};

// The header of a run of `method` (its caption from the methods table).
JournalHeader journalHeader(int method, SeedRange seeds, const LocalDateTime& startedAt,
                            const RunDetails& details = {});

// One CSV field: quoted when it holds a comma, a double quote, a line break or blanks at an
// end; a double quote inside is doubled.
std::string csvField(std::string_view text);

// A detail value as a header field holds it before CSV quoting: a backslash, line feed and
// carriage return become "\\", "\n" and "\r", so every header line stays one line of the file.
std::string escapeHeaderValue(std::string_view value);
// The inverse: nothing when the text holds an escape that escapeHeaderValue never makes.
std::optional<std::string> unescapeHeaderValue(std::string_view text);

// Where and why writing a journal failed.
struct JournalFailure {
    std::filesystem::path path;  // the folder or file that could not be written
    std::string reason;          // the system's words for the error
};

// The text the operator is shown for a failure.
std::string journalFailureMessage(const JournalFailure& failure);

// Why a journal that another Korvanel is writing is not written to.
inline constexpr std::string_view kJournalInUseReason = "Another Korvanel is writing this journal";

// The text the operator is shown once while a run's journal cannot be written: the answers
// are kept and written later.
std::string journalBehindMessage(const JournalFailure& failure, std::size_t answers);

// One journal that lacks lines that could not be written: where it is (the file, or the file
// it is to be while it could not even be created), why, and how many answers and take-backs
// are among the lines it lacks.
struct MissingLines {
    JournalFailure where;
    std::size_t answers = 0;
    std::size_t takeBacks = 0;
};
// The text the operator is shown at START when the previous run's journal still lacks lines.
std::string journalStillBehindMessage(const MissingLines& missing);
// The text the operator is shown when journals are left without their last answers: every one
// of them with its own count. Nothing when no journal lacks an answer or a take-back.
std::optional<std::string> journalMissingMessage(const std::vector<MissingLines>& journals);

class RunJournal {
public:
    RunJournal();
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // START: ends the previous run's file (its end line at the new start time) and begins a
    // new one in `folder` (created with its parents when missing), named by the subject and
    // the start time, holding the comment lines and the column names. An empty `folder` means
    // there is no folder for journals at all (journalFolder found none): this run has no
    // journal, and says so with kNoDataFolderReason.
    void begin(const std::filesystem::path& folder, const JournalHeader& header);

    // Continuing an interrupted run: goes on writing into `file`, that run's journal, after
    // its last complete line (a line cut short by the crash is cut off first), in the file's
    // own format: its rows keep the columns they have. A file that cannot be opened or read as
    // a journal of a format this program knows, or that another Korvanel holds locked, is not
    // written this run.
    void resume(const std::filesystem::path& file);

    // One accepted answer's row: appends it and returns once it is on the disk.
    void append(const JournalRow& row);

    // The run's latest answer, of `step`, was taken back: appends the take-back line and
    // returns once it is on the disk. The answer's row stays in the file.
    void appendTakeBack(int step);

    // The run ends (Reset, START, Quit): appends the end line, unless the file already ends
    // with one (nothing was answered since the last end). The file stays open: answers after
    // Reset still go into it.
    void end(const LocalDateTime& at, JournalEndReason why);

    // When a write fails (a full disk), the lines that could not be written are kept, in
    // order, with the journal they belong to, and written there before anything else at the
    // next answer, take-back, end (Reset, START, Quit): a file is always its run's lines from
    // the start, whole, never one skipped. That holds across START too: the previous run's
    // journal keeps its waiting lines (and its end line) and is caught up at every later
    // write, while the new run has a journal of its own. A file that cannot even be created is
    // tried again the same way, under its name as START gave it.
    // Whether this run's journal has lines waiting, and how many answers they hold.
    bool isBehind() const;
    std::size_t answersBehind() const { return current_->answers; }
    // Whether a journal of an earlier run still has lines waiting.
    bool hasEarlierBehind() const { return !earlier_.empty(); }

    // The message for the operator once per run: the first failure of the run (while the
    // answers wait, saying so), and first a word on the previous run's journal if that was
    // left behind at START.
    std::optional<std::string> takeFailureMessage();
    // What the operator is told when journals are behind and stay so (at Quit): every journal,
    // this run's and earlier ones, with its file, the reason and how many answers it lacks.
    // Nothing when no answer or take-back is waiting anywhere.
    std::optional<std::string> missingMessage() const;

    // Whether this run's file is open for its rows.
    bool isWriting() const { return current_->file.isOpen(); }
    // This run's file (empty before the first begin, and while no file could be created).
    const std::filesystem::path& path() const { return current_->path; }
    // This run's first failure, if any.
    const std::optional<JournalFailure>& failure() const { return failure_; }

private:
    // One run's journal file while it is written: what is in it, and the whole lines that are
    // still to go into it.
    struct Book {
        AppendFile file;
        std::filesystem::path path;
        std::filesystem::path folder;
        std::optional<JournalHeader> header;  // while its file is still to be created
        int format = kJournalFormat;          // its rows have this format's columns
        std::string pending;                  // whole lines not yet in the file
        std::size_t answers = 0;              // rows among them
        std::size_t takeBacks = 0;            // take-back lines among them
        bool headerWritten = false;
        bool endIsLast = false;                     // its last line is an end line
        std::optional<JournalFailure> lastFailure;  // of the latest write, while it stands
    };

    // Keeps the run's first failure and the book's latest one.
    void noteFailure(Book& book, const FileError& error);
    // This run's journal cannot be written at all (no folder, a resume refused).
    void stop(const FileError& error);
    // Creates the book's file in its folder, named from its header.
    bool create(Book& book);
    // Writes the book's waiting lines, creating its file first when there is none yet; true
    // when nothing is left waiting.
    bool flush(Book& book);
    // Writes what the earlier runs' journals still wait for; one caught up is closed.
    void catchUpEarlier();
    // This run's lines so far; writes them with whatever else waits.
    void write();
    static std::optional<MissingLines> missingOf(const Book& book);

    std::unique_ptr<Book> current_;
    std::vector<std::unique_ptr<Book>> earlier_;  // earlier runs' journals, lines still waiting
    bool started_ = false;                        // begin or resume has been called
    bool stopped_ = false;                        // nothing more is written this run
    std::optional<JournalFailure> failure_;       // this run's first
    bool messageTaken_ = false;
    std::optional<std::string> previousBehind_;
};

}  // namespace korvanel
