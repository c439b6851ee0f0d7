/*
 * Writes each run's answers to a CSV journal file and builds the texts around it: header comment
 * lines, file names, time stamps and the operator's failure messages. RunJournal always holds a
 * current Book, plus earlier Books whose lines could not be written yet. Each answer, take-back or
 * end adds whole lines to a book's pending text and then flushes; writing first catches up the
 * earlier books, then the current one, whose file is created lazily from its header. begin or
 * resume must come first: until then append, appendTakeBack and end add nothing. Each failure is
 * recorded on its book, and the run's first one is kept for a single operator message.
 */
#include "journal/run_journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <system_error>

#include "format/number_text.h"
#include "journal/journal_reader.h"
#include "platform/path_text.h"

namespace korvanel {
namespace {

// Names tried for one start time before giving up: the plain one, then _2 .. _999.
constexpr int kMaxNameSuffix = 999;

std::string dateText(const LocalDateTime& t) {
    return paddedNumber(t.year, 4) + "-" + paddedNumber(t.month, 2) + "-" + paddedNumber(t.day, 2);
}

// With separator "" this gives "143005" for file names; with ":" it gives "14:30:05" for the lines
// of the journal.
std::string timeText(const LocalDateTime& t, const char* separator) {
    return paddedNumber(t.hour, 2) + separator + paddedNumber(t.minute, 2) + separator +
           paddedNumber(t.second, 2);
}

// One comment line of the header: "# key,field,field...".
std::string commentLine(std::string_view key, std::initializer_list<std::string> fields) {
    // Fields are joined without quoting, so callers pass free text through csvField themselves;
    // for example, key "taken back" and field "7" give "# taken back,7\n".
    std::string line = "# " + std::string(key);
    for (const std::string& field : fields)
        line += "," + field;
    return line + "\n";
}

std::string detailLines(const RunDetails& details) {
    std::string lines;
    for (const DetailField& field : kDetailFields) {
        // Reads the string that the table entry's member pointer selects; an empty value leaves
        // its line out, so details that are not set never appear in the header.
        const std::string& value = details.*field.member;
        if (!value.empty()) lines += commentLine(field.key, {csvField(escapeHeaderValue(value))});
    }
    return lines;
}

// A moment with its UTC offset: its own, or, when it has none, the one the time zone of the
// system gives that local time, so that every journal's start can be placed in UTC.
LocalDateTime withUtcOffset(LocalDateTime at) {
    // A moment that already carries an offset is kept as it is; only a moment without one is
    // placed through the system time zone.
    if (at.utcOffsetMinutes) return at;
    const std::int64_t moment = epochSeconds(at);
    if (moment == -1) return at;  // the system cannot place that local time
    // Takes the offset that localTimeAt reports for that moment, e.g. 60 for +01:00.
    at.utcOffsetMinutes = localTimeAt(moment).utcOffsetMinutes;
    return at;
}

// The line order is fixed: program, format, method with its escaped and quoted caption, seeds,
// started, details, and finally the column names. Every row must come after these.
std::string headerText(const JournalHeader& header) {
    return commentLine(kJournalProgramKey, {kJournalProgramName, KORVANEL_VERSION}) +
           commentLine(kJournalFormatKey, {std::to_string(kJournalFormat)}) +
           commentLine(kJournalMethodKey, {std::to_string(header.method),
                                           csvField(escapeHeaderValue(header.caption))}) +
           commentLine(kJournalSeedsKey,
                       {numberText(header.seeds.lower), numberText(header.seeds.upper)}) +
           commentLine(kJournalStartedKey, {journalStartedText(withUtcOffset(header.startedAt))}) +
           detailLines(header.details) + journalColumnsLine() + "\n";
}

// "2026-12-13_143005.csv", or with the suffix "_n" for the n-th name tried (n > 1).
std::string journalFileName(const std::string& stem, int n) {
    std::string name = stem;
    // n = 1 gives "stem.csv", and n = 3 gives "stem_3.csv".
    if (n > 1) name.append("_").append(std::to_string(n));
    return name.append(".csv");
}

}  // namespace

LocalDateTime laterBy(const LocalDateTime& at, std::int64_t seconds) {
    using namespace std::chrono;
    LocalDateTime start = at;
    start.second = std::min(at.second, 59);  // a leap second is counted as the minute's last
    // The wall clock read as if it were UTC's: the same local time and offset go on.
    const sys_seconds moment{std::chrono::seconds{utcEpochSeconds(start) + seconds}};
    // floor rounds down rather than toward zero, so a moment before 1970 still lands on the right
    // day.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> clock{moment - day};
    // Starts from a copy of `at`, so the UTC offset and any other fields carry over unchanged. For
    // example, 23:59:50 plus 15 seconds gives 00:00:05 on the next day.
    LocalDateTime later = at;
    later.year = static_cast<int>(date.year());
    later.month = static_cast<int>(static_cast<unsigned>(date.month()));
    later.day = static_cast<int>(static_cast<unsigned>(date.day()));
    later.hour = static_cast<int>(clock.hours().count());
    later.minute = static_cast<int>(clock.minutes().count());
    later.second = static_cast<int>(clock.seconds().count());
    return later;
}

std::string journalFileStem(const LocalDateTime& time) {
    return dateText(time) + "_" + timeText(time, "");
}

std::string journalFileStem(const LocalDateTime& time, std::string_view subject) {
    // A subject that comes out empty after fileSafeSubject adds no prefix; "S014" gives
    // "S014_2026-12-13_143005".
    const std::string safe = fileSafeSubject(subject);
    return (safe.empty() ? "" : safe + "_") + journalFileStem(time);
}

std::string journalTimeText(const LocalDateTime& time) {
    return dateText(time) + " " + timeText(time, ":");
}

std::string journalDateText(const LocalDateTime& time) {
    return dateText(time);
}

std::string journalClockText(const LocalDateTime& time) {
    return timeText(time, ":");
}

std::string journalStartedText(const LocalDateTime& time) {
    std::string text = journalTimeText(time);
    if (!time.utcOffsetMinutes) return text;
    const int offset = *time.utcOffsetMinutes;
    // The sign is taken off first so the hours and minutes can be split: -330 gives 330, then "05"
    // and "30", then "-05:30"; 60 gives "+01:00".
    const int minutes = offset < 0 ? -offset : offset;
    return text + (offset < 0 ? "-" : "+") + paddedNumber(minutes / 60, 2) + ":" +
           paddedNumber(minutes % 60, 2);
}

const char* journalEndText(JournalEndReason why) {
    switch (why) {
        case JournalEndReason::start: return "start";
        case JournalEndReason::reset: return "reset";
        case JournalEndReason::quit: return "quit";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::string escapeHeaderValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            // Doubling the backslash first is what lets unescapeHeaderValue tell a literal
            // backslash from an escape: "a\b" becomes "a\\b".
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> unescapeHeaderValue(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value += text[i];
            continue;
        }
        // A lone backslash at the end of the text has nothing to escape, so the whole value is
        // refused.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': value += '\\'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            default: return std::nullopt;
        }
    }
    return value;
}

JournalHeader journalHeader(int method, SeedRange seeds, const LocalDateTime& startedAt,
                            const RunDetails& details) {
    // The caption is not passed in but looked up from the method number.
    return {method, methodCaption(method), seeds, startedAt, details};
}

std::string csvField(std::string_view text) {
    // Quoting is triggered by a comma, a double quote, CR, LF, or a blank at either end; empty
    // text stays unquoted. For example, say "hi" becomes "say ""hi""".
    const bool needsQuotes = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needsQuotes) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string journalFailureMessage(const JournalFailure& failure) {
    // The path line is left out for an empty path, as when begin had no folder at all.
    const std::string path =
        failure.path.empty() ? std::string() : "Path: " + utf8Of(failure.path) + "\n";
    return "This run's answers cannot be saved to its journal file.\n\n" + path +
           "Reason: " + failure.reason +
           "\n\nThe run goes on as usual; the history on screen and the report still hold "
           "every answer.";
}

namespace {

// "1 answer", "3 answers"
std::string countOf(std::size_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so 0 reads "0 answers".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string pathLine(const JournalFailure& failure) {
    return failure.path.empty() ? std::string() : "Path: " + utf8Of(failure.path) + "\n";
}

// "its last 3 answers, 1 take-back and its end"
std::string missingLinesText(const MissingLines& missing) {
    // In this file each MissingLines comes from missingOf, which leaves out books with neither
    // answers nor take-backs, so at least one count is added.
    std::string text = "its last ";
    if (missing.answers > 0) text += countOf(missing.answers, "answer", "answers");
    if (missing.answers > 0 && missing.takeBacks > 0) text += ", ";
    if (missing.takeBacks > 0) text += countOf(missing.takeBacks, "take-back", "take-backs");
    return text;
}

}  // namespace

std::string journalBehindMessage(const JournalFailure& failure, std::size_t answers) {
    // The wording follows the count of waiting answers: 0 means only header, take-back or end
    // lines wait; then one answer; then several.
    const std::string waiting =
        answers == 0 ? std::string("The lines of the journal that are not in the file yet are")
        : answers == 1
            ? std::string("The answer that is not in the file yet is")
            : "The " + std::to_string(answers) + " answers that are not in the file yet are";
    return "This run's journal file cannot be written just now.\n\n" + pathLine(failure) +
           "Reason: " + failure.reason + "\n\n" + waiting +
           " kept by Korvanel, which writes them to this file, in order, as soon as it can be "
           "written again: at the next answer, take-back, Reset, START or Quit. The run goes on "
           "as usual; the history on screen and the report hold every answer.";
}

std::string journalStillBehindMessage(const MissingLines& missing) {
    return "The journal file of the previous run is still missing " + missingLinesText(missing) +
           " and its end.\n\n" + pathLine(missing.where) + "Reason: " + missing.where.reason +
           "\n\nKorvanel keeps them and writes them to that file, in order, as soon as it can "
           "be written again; the new run has a journal of its own.";
}

std::optional<std::string> journalMissingMessage(const std::vector<MissingLines>& journals) {
    if (journals.empty()) return std::nullopt;
    // A single journal gets one prose paragraph; several journals get one block each, in the order
    // they were given.
    if (journals.size() == 1) {
        const MissingLines& one = journals.front();
        return "A journal file is missing " + missingLinesText(one) +
               " and its end: they could not be written.\n\n" + pathLine(one.where) +
               "Reason: " + one.where.reason +
               "\n\nThe journal holds fewer answers than were given; the report of the run "
               "holds them all.";
    }
    std::string text = std::to_string(journals.size()) +
                       " journal files are missing lines that could not be written:\n";
    for (const MissingLines& missing : journals) {
        text.append("\n")
            .append(pathLine(missing.where))
            .append("Missing: ")
            .append(missingLinesText(missing))
            .append(" and its end\nReason: ")
            .append(missing.where.reason)
            .append("\n");
    }
    return text +
           "\nThese journals hold fewer answers than were given; the reports of the runs hold "
           "them all.";
}

// current_ is never null, which lets path(), isWriting() and answersBehind() be called even before
// begin.
RunJournal::RunJournal() : current_(std::make_unique<Book>()) {}

RunJournal::~RunJournal() = default;

void RunJournal::noteFailure(Book& book, const FileError& error) {
    const JournalFailure failure{error.path, error.reason};
    // failure_ keeps only the current run's first failure, whereas lastFailure is overwritten each
    // time and cleared by a successful flush. Failures of earlier books never reach failure_.
    if (&book == current_.get() && !failure_) failure_ = failure;
    book.lastFailure = failure;
}

void RunJournal::stop(const FileError& error) {
    // Once stopped, append and appendTakeBack do nothing, but end still catches up the earlier
    // books.
    current_->file.close();
    stopped_ = true;
    noteFailure(*current_, error);
}

void RunJournal::begin(const std::filesystem::path& folder, const JournalHeader& header) {
    // This writes the previous run's end line, stamped with the new start time and the reason
    // "start", and tries to flush it.
    end(header.startedAt, JournalEndReason::start);
    // The previous run's journal keeps what it still waits for, and gets it when it can.
    std::optional<std::string> previous;
    // True only when that flush left lines pending; a stopped run is never behind, so its book is
    // simply replaced.
    if (isBehind()) {
        // The message is given only when answers or take-backs wait and a failure stands; a book
        // waiting with nothing but header or end lines is kept quietly.
        if (const auto missing = missingOf(*current_))
            previous = journalStillBehindMessage(*missing);
        earlier_.push_back(std::move(current_));
    }
    current_ = std::make_unique<Book>();
    stopped_ = false;
    failure_.reset();
    messageTaken_ = false;
    previousBehind_ = previous;
    started_ = true;

    // With no folder, the run is stopped before any file exists. The failure is set directly, so
    // the book's lastFailure stays empty.
    if (folder.empty()) {
        stopped_ = true;
        failure_ = JournalFailure{folder, kNoDataFolderReason};
        return;
    }
    current_->folder = folder;
    current_->header = header;
    // Only the text is queued here; the file itself is created by flush, through create, on the
    // first write.
    current_->pending = headerText(header);
    write();
}

bool RunJournal::create(Book& book) {
    if (const auto failure = createFolders(book.folder)) {
        noteFailure(book, *failure);
        return false;
    }
    const std::string stem = journalFileStem(book.header->startedAt, book.header->details.subject);
    // create yields nothing on success, so the loop breaks. EEXIST moves on to the next suffix,
    // while any other error, or EEXIST at the last suffix, fails. If stem.csv and stem_2.csv
    // exist, the file becomes stem_3.csv.
    for (int n = 1; n <= kMaxNameSuffix; ++n) {
        const auto created = book.file.create(book.folder / pathOfUtf8(journalFileName(stem, n)));
        if (!created) break;
        if (created->code != EEXIST || n == kMaxNameSuffix) {
            noteFailure(book, *created);
            return false;
        }
    }
    book.path = book.file.path();
    return true;
}

bool RunJournal::flush(Book& book) {
    // A book whose file is closed can be created only while it still holds its header. A resumed
    // book, or one whose header was already written, then just reports that lines wait.
    if (!book.file.isOpen() && !(book.header && create(book))) return false;
    // A run's journal is locked while it is being written: from its header, and again from
    // an answer after Reset, to its end line.
    if (!book.endIsLast || !book.headerWritten) book.file.lock();
    if (book.pending.empty()) return true;
    // On failure, pending is kept whole, so the next flush retries the same lines in the same
    // order.
    if (const auto failure = book.file.append(book.pending)) {
        noteFailure(book, *failure);
        if (!book.headerWritten) {
            // A journal without its header is no journal: nothing of it is left behind until
            // the header can be written.
            std::error_code ignored;
            // Since header stays set until a success, the next flush goes through create again.
            std::filesystem::remove(book.path, ignored);
            book.file.close();
            book.path.clear();
        }
        return false;
    }
    // Success empties the waiting counts and the failure. Dropping the header keeps the file from
    // ever being created a second time.
    book.pending.clear();
    book.answers = 0;
    book.takeBacks = 0;
    book.headerWritten = true;
    book.header.reset();
    book.lastFailure.reset();
    return true;
}

void RunJournal::catchUpEarlier() {
    // A book leaves earlier_ only once all its lines, including its end line queued before it was
    // moved, are on disk.
    std::erase_if(earlier_, [this](const std::unique_ptr<Book>& book) {
        if (!flush(*book)) return false;
        book->file.unlock();
        return true;  // caught up with its end line: closed
    });
}

void RunJournal::write() {
    catchUpEarlier();
    // Earlier books are caught up even when this run is stopped or not started.
    if (!stopped_ && started_) flush(*current_);
}

void RunJournal::resume(const std::filesystem::path& file) {
    // Unlike begin, no end line is written and the current book is replaced directly; earlier_ is
    // left as it is.
    current_ = std::make_unique<Book>();
    stopped_ = false;
    failure_.reset();
    messageTaken_ = false;
    previousBehind_.reset();
    started_ = true;
    current_->path = file;
    // The file already has its header, so a failed flush never removes it, and with no header held
    // it is never created anew.
    current_->headerWritten = true;

    // Another Korvanel's run: its file is not touched, not even its last line cut.
    if (isLockedByAWriter(file)) {
        // The code is 0 because this reason comes from no system error.
        stop(FileError{file, std::string(kJournalInUseReason), 0});
        return;
    }
    const SmallFile read = readSmallFile(file, kMaxJournalBytes);
    if (read.status != SmallFile::Status::read) {
        // A missing file is reported with the system's own wording for ENOENT.
        stop(read.status == SmallFile::Status::missing
                 ? FileError{file, systemReason(ENOENT), ENOENT}
                 : read.error);
        return;
    }
    // Its rows go on in its own format; a file whose format (or header) this program cannot
    // read is not extended.
    const Journal journal = parseJournal(read.bytes);
    if (!journal.hasHeader) {
        const std::string why = journal.damage.empty()
                                    ? std::string("the journal has no complete header")
                                    : "line " + std::to_string(journal.damage.front().line) + ": " +
                                          journal.damage.front().reason;
        stop(FileError{file, why, 0});
        return;
    }
    current_->format = journal.format;
    const std::size_t lastLineEnd = read.bytes.rfind('\n');
    // This is the length through the last line feed: for "a\nb", rfind gives 1 and whole is 2, so
    // the cut "b" is dropped by reopen. A file with no line feed is reopened at length 0.
    const std::size_t whole = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
    if (const auto failure = current_->file.reopen(file, whole)) {
        stop(*failure);
        return;
    }
    // A non-empty result from lock means the lock was not obtained, so the file is treated as
    // another writer's.
    if (current_->file.lock()) stop(FileError{file, std::string(kJournalInUseReason), 0});
}

void RunJournal::append(const JournalRow& row) {
    if (!started_ || stopped_) return;
    Book& book = *current_;
    // Rows follow the book's format, which resume takes from the file; answers counts the rows
    // still pending until a flush succeeds.
    book.pending += journalRowText(row, book.format);
    ++book.answers;
    // Clearing endIsLast makes the next end add a fresh end line, as after Reset.
    book.endIsLast = false;
    write();
}

void RunJournal::appendTakeBack(int step) {
    if (!started_ || stopped_) return;
    Book& book = *current_;
    // For step 7 this queues "# taken back,7".
    book.pending += commentLine(kJournalTakenBackKey, {std::to_string(step)});
    ++book.takeBacks;
    book.endIsLast = false;
    write();
}

void RunJournal::end(const LocalDateTime& at, JournalEndReason why) {
    catchUpEarlier();
    if (!started_ || stopped_) return;
    Book& book = *current_;
    // No second end line when nothing came since the last one, yet the flush below is still
    // attempted.
    if (!book.endIsLast) {
        book.pending += commentLine(kJournalEndedKey, {journalTimeText(at), journalEndText(why)});
        book.endIsLast = true;
    }
    // Also an end already made tries again what still waits (a Reset's end line on a full disk).
    if (flush(book)) book.file.unlock();
}

bool RunJournal::isBehind() const {
    return started_ && !stopped_ && !current_->pending.empty();
}

std::optional<std::string> RunJournal::takeFailureMessage() {
    // The previous-run note is handed out at most once, since it is moved out and cleared.
    std::optional<std::string> message = std::move(previousBehind_);
    previousBehind_.reset();
    if (failure_ && !messageTaken_) {
        messageTaken_ = true;
        // A stopped run, or one with nothing pending, gets the plain failure text; a run whose
        // lines still wait gets the behind text with its pending answer count.
        const std::string current = stopped_ || !isBehind()
                                        ? journalFailureMessage(*failure_)
                                        : journalBehindMessage(*failure_, current_->answers);
        // When both texts exist, the previous-run note comes first, followed by a blank line.
        message = message ? *message + "\n\n" + current : current;
    }
    return message;
}

std::optional<MissingLines> RunJournal::missingOf(const Book& book) {
    // Nothing is returned when nothing waits, when only header or end lines wait, or when no
    // failure stands.
    if (book.pending.empty() || (book.answers == 0 && book.takeBacks == 0) || !book.lastFailure)
        return std::nullopt;
    JournalFailure where = *book.lastFailure;
    // The file's path is used once it exists; otherwise the failure's own path stays, such as the
    // folder that could not be created.
    if (!book.path.empty()) where.path = book.path;
    return MissingLines{where, book.answers, book.takeBacks};
}

std::optional<std::string> RunJournal::missingMessage() const {
    std::vector<MissingLines> journals;
    // Earlier runs are listed first, then this run's, and only while its lines still wait.
    for (const auto& book : earlier_) {
        if (auto missing = missingOf(*book)) journals.push_back(*missing);
    }
    if (isBehind()) {
        if (auto missing = missingOf(*current_)) journals.push_back(*missing);
    }
    return journalMissingMessage(journals);
}

}  // namespace korvanel
