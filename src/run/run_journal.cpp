/*
 * Writes a run's answers to a CSV journal file. begin turns the header into pending text, and each
 * answer, take-back and end line is added to that pending text and then flushed. The file is
 * created on the first flush, named from the subject and start time, with a numbered suffix when
 * that name already exists. A failed write keeps the text pending and counted, so a later flush
 * tries all of it again, and the failures are kept for messages that are handed out once. resume
 * reopens an existing journal cut back to its last complete line, and a successful end unlocks the
 * file.
 */
#include "run/run_journal.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <system_error>

#include "format/number_text.h"
#include "platform/path_text.h"
#include "run/journal_reader.h"

namespace korvanel {
namespace {

// Names tried for one start time before giving up: the plain one, then _2 .. _999.
constexpr int kMaxNameSuffix = 999;

std::string dateText(const LocalDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

// An empty separator gives "143005" for file names; ":" gives "14:30:05" for the text inside the
// journal.
std::string timeText(const LocalDateTime& t, const char* separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d%s%02d%s%02d", t.hour, separator, t.minute, separator,
                  t.second);
    return buffer;
}

// One comment line of the header: "# key,field,field...".
std::string commentLine(std::string_view key, std::initializer_list<std::string> fields) {
    // Fields are joined exactly as given, so any field that may hold a comma or quote must already
    // have gone through csvField: key "k" with fields "a" and "b" gives "# k,a,b\n".
    std::string line = "# " + std::string(key);
    for (const std::string& field : fields)
        line += "," + field;
    return line + "\n";
}

std::string detailLines(const RunDetails& details) {
    std::string lines;
    for (const DetailField& field : kDetailFields) {
        // Each detail is reached through a pointer to a RunDetails member, and an empty value
        // writes no line at all.
        const std::string& value = details.*field.member;
        if (!value.empty()) lines += commentLine(field.key, {csvField(escapeHeaderValue(value))});
    }
    return lines;
}

std::string headerText(const JournalHeader& header) {
    return commentLine(kJournalProgramKey, {kJournalProgramName, KORVANEL_VERSION}) +
           commentLine(kJournalFormatKey, {std::to_string(kJournalFormat)}) +
           commentLine(kJournalMethodKey, {std::to_string(header.method),
                                           csvField(escapeHeaderValue(header.caption))}) +
           commentLine(kJournalSeedsKey,
                       {numberText(header.seeds.lower), numberText(header.seeds.upper)}) +
           commentLine(kJournalStartedKey, {journalStartedText(header.startedAt)}) +
           detailLines(header.details) + journalColumnsLine() + "\n";
}

// "2026-12-13_143005.csv", or with the suffix "_n" for the n-th name tried (n > 1).
std::string journalFileName(const std::string& stem, int n) {
    // n = 1 gives "stem.csv", and n = 2 gives "stem_2.csv".
    std::string name = stem;
    if (n > 1) name.append("_").append(std::to_string(n));
    return name.append(".csv");
}

}  // namespace

std::string journalFileStem(const LocalDateTime& time) {
    return dateText(time) + "_" + timeText(time, "");
}

std::string journalFileStem(const LocalDateTime& time, std::string_view subject) {
    const std::string safe = fileSafeSubject(subject);
    // An empty file-safe subject adds no prefix, so the name does not start with an underscore.
    return (safe.empty() ? "" : safe + "_") + journalFileStem(time);
}

std::string journalTimeText(const LocalDateTime& time) {
    return dateText(time) + " " + timeText(time, ":");
}

std::string journalStartedText(const LocalDateTime& time) {
    std::string text = journalTimeText(time);
    // Without a known offset the text has no suffix. An offset of -330 gives minutes 330 and the
    // suffix "-05:30".
    if (!time.utcOffsetMinutes) return text;
    const int offset = *time.utcOffsetMinutes;
    const int minutes = offset < 0 ? -offset : offset;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text + buffer;
}

const char* journalEndText(JournalEndReason why) {
    switch (why) {
        case JournalEndReason::start: return "start";
        case JournalEndReason::reset: return "reset";
        case JournalEndReason::quit: return "quit";
    }
    // Reached only for a value outside the three listed reasons.
    return "";
}

// Escaping the backslash itself is what lets unescapeHeaderValue tell "\n" the escape from a
// backslash that was in the value.
std::string escapeHeaderValue(std::string_view value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// Returns nullopt for a lone trailing backslash or an unknown escape such as "\t", so a damaged
// header value is refused instead of being read wrongly.
std::optional<std::string> unescapeHeaderValue(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            value += text[i];
            continue;
        }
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
    return {method, methodCaption(method), seeds, startedAt, details};
}

std::string csvField(std::string_view text) {
    // A field is quoted when it holds a comma, quote, CR or LF, or starts or ends with a space.
    // Inner quotes are doubled: a"b becomes "a""b".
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
    const std::string path =
        failure.path.empty() ? std::string() : "Path: " + utf8Of(failure.path) + "\n";
    return "This run's answers cannot be saved to its journal file.\n\n" + path +
           "Reason: " + failure.reason +
           "\n\nThe run goes on as usual; the history on screen and the report still hold "
           "every answer.";
}

std::string journalBehindMessage(const JournalFailure& failure, std::size_t answers) {
    const std::string path =
        failure.path.empty() ? std::string() : "Path: " + utf8Of(failure.path) + "\n";
    return "This run's journal file cannot be written just now.\n\n" + path +
           "Reason: " + failure.reason + "\n\nKorvanel keeps " +
           (answers == 0   ? std::string("the journal's lines")
            : answers == 1 ? std::string("the answer")
                           : "the " + std::to_string(answers) + " answers") +
           " not yet in the file and writes them as soon as the file can be written again: at "
           "the next answer, at Reset or at Quit. The run goes on as usual; the history on "
           "screen and the report hold every answer.";
}

std::string journalMissingMessage(const JournalFailure& failure, std::size_t answers) {
    const std::string path =
        failure.path.empty() ? std::string() : "Path: " + utf8Of(failure.path) + "\n";
    const std::string count =
        answers == 1 ? std::string("1 answer") : std::to_string(answers) + " answers";
    return "The journal file of the run is missing its last " + count +
           " and its end: they could not be written.\n\n" + path + "Reason: " + failure.reason +
           "\n\nThe journal holds fewer answers than were given; the report of the run holds "
           "them all.";
}

RunJournal::~RunJournal() = default;

// failure_ keeps the first failure of the run for the one-time message. lastFailure_ keeps the
// latest one, is cleared by a successful flush, and feeds missingMessage.
void RunJournal::noteFailure(const FileError& error) {
    if (!failure_) failure_ = JournalFailure{error.path, error.reason};
    lastFailure_ = JournalFailure{error.path, error.reason};
}

void RunJournal::stop(const FileError& error) {
    file_.close();
    // Once stopped, append, appendTakeBack, end and flush all return early, so nothing more is
    // written for this run.
    stopped_ = true;
    noteFailure(error);
}

void RunJournal::clearRun() {
    file_.close();
    path_.clear();
    folder_.clear();
    header_.reset();
    pending_.clear();
    answersBehind_ = 0;
    headerWritten_ = false;
    stopped_ = false;
    started_ = false;
    endIsLast_ = false;
    failure_.reset();
    lastFailure_.reset();
    messageTaken_ = false;
    previousMissing_.reset();
}

void RunJournal::begin(const std::filesystem::path& folder, const JournalHeader& header) {
    // The previous run is ended first with reason start. Its missing-answers message must be taken
    // before clearRun wipes the counts, and it is kept so that the next takeFailureMessage reports
    // it.
    end(header.startedAt, JournalEndReason::start);
    std::optional<std::string> previous;
    if (const auto missing = missingMessage()) previous = missing;
    clearRun();
    previousMissing_ = previous;
    started_ = true;

    // With no data folder the run goes on without a journal, and the failure is kept for the
    // message.
    if (folder.empty()) {
        stopped_ = true;
        failure_ = JournalFailure{folder, kNoDataFolderReason};
        return;
    }
    folder_ = folder;
    header_ = header;
    // Only the header is pending here; flush creates the file.
    pending_ = headerText(header);
    flush();
}

bool RunJournal::create() {
    if (const auto failure = createFolders(folder_)) {
        noteFailure(*failure);
        return false;
    }
    const std::string stem = journalFileStem(header_->startedAt, header_->details.subject);
    // create returns nothing on success, which ends the loop. EEXIST moves on to the next suffix,
    // while any other error, or EEXIST at the last suffix, gives up.
    for (int n = 1; n <= kMaxNameSuffix; ++n) {
        const auto created = file_.create(folder_ / pathOfUtf8(journalFileName(stem, n)));
        if (!created) break;
        if (created->code != EEXIST || n == kMaxNameSuffix) {
            noteFailure(*created);
            return false;
        }
    }
    path_ = file_.path();
    return true;
}

bool RunJournal::flush() {
    if (stopped_ || !started_) return false;
    // A closed file is created only when a header exists. After resume there is no header, but the
    // file is already open or the journal is stopped.
    if (!file_.isOpen() && !(header_ && create())) return false;
    // A run's journal is locked while it is being written: from its header, and again from
    // an answer after Reset, to its end line.
    if (!endIsLast_ || !headerWritten_) file_.lock();
    // Nothing pending counts as success, so end still unlocks.
    if (pending_.empty()) return true;
    // On failure pending_ keeps all its text, so the next flush retries everything in order.
    if (const auto failure = file_.append(pending_)) {
        noteFailure(*failure);
        if (!headerWritten_) {
            // A journal without its header is no journal: nothing of it is left behind until
            // the header can be written.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            file_.close();
            path_.clear();
        }
        return false;
    }
    // Success empties the backlog and marks the header as written, so later failures no longer
    // remove the file.
    pending_.clear();
    answersBehind_ = 0;
    headerWritten_ = true;
    lastFailure_.reset();
    return true;
}

void RunJournal::resume(const std::filesystem::path& file) {
    clearRun();
    started_ = true;
    path_ = file;
    // The resumed file already has its header, so a failed append must not delete it.
    headerWritten_ = true;

    // Another Korvanel's run: its file is not touched, not even its last line cut.
    if (isLockedByAWriter(file)) {
        stop(FileError{file, std::string(kJournalInUseReason), 0});
        return;
    }
    const SmallFile read = readSmallFile(file, kMaxJournalBytes);
    if (read.status != SmallFile::Status::read) {
        stop(read.status == SmallFile::Status::missing
                 ? FileError{file, systemReason(ENOENT), ENOENT}
                 : read.error);
        return;
    }
    const std::size_t lastLineEnd = read.bytes.rfind('\n');
    // whole keeps everything up to and including the last newline: "a\nb" gives lastLineEnd 1 and
    // whole 2, which drops the cut-short "b". A file with no newline at all keeps nothing.
    const std::size_t whole = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
    if (const auto failure = file_.reopen(file, whole)) {
        stop(*failure);
        return;
    }
    // If the lock cannot be taken, the file counts as in use and the journal stops.
    if (file_.lock()) stop(FileError{file, std::string(kJournalInUseReason), 0});
}

void RunJournal::append(const StepResult& step, std::int64_t elapsedMs) {
    if (!started_ || stopped_) return;
    pending_ += journalRowText(journalRowOf(step, elapsedMs));
    // answersBehind_ counts rows not yet in the file; a successful flush sets it back to 0.
    ++answersBehind_;
    // Clearing endIsLast_ lets the next end write a new end line, and makes flush take the lock
    // again.
    endIsLast_ = false;
    flush();
}

void RunJournal::appendTakeBack(int step) {
    if (!started_ || stopped_) return;
    pending_ += commentLine(kJournalTakenBackKey, {std::to_string(step)});
    endIsLast_ = false;
    flush();
}

void RunJournal::end(const LocalDateTime& at, JournalEndReason why) {
    if (!started_ || stopped_) return;
    // A run stretch gets a single end line, so calling end again only retries the pending text.
    if (!endIsLast_) {
        pending_ += commentLine(kJournalEndedKey, {journalTimeText(at), journalEndText(why)});
        endIsLast_ = true;
    }
    // Also an end already made tries again what still waits (a Reset's end line on a full disk).
    if (flush()) file_.unlock();
}

std::optional<std::string> RunJournal::takeFailureMessage() {
    // A missing message from the previous run is returned once, joined before this run's message.
    std::optional<std::string> message = std::move(previousMissing_);
    previousMissing_.reset();
    if (failure_ && !messageTaken_) {
        messageTaken_ = true;
        // A journal that is stopped or caught up gets the plain failure text; one still behind
        // gets the text that names how many answers are waiting.
        const std::string current = stopped_ || !isBehind()
                                        ? journalFailureMessage(*failure_)
                                        : journalBehindMessage(*failure_, answersBehind_);
        message = message ? *message + "\n\n" + current : current;
    }
    return message;
}

std::optional<std::string> RunJournal::missingMessage() const {
    // The journal path, once known, replaces the failure's path, which may be a name that failed
    // to be created.
    if (!isBehind() || answersBehind_ == 0 || !lastFailure_) return std::nullopt;
    JournalFailure where = *lastFailure_;
    if (!path_.empty()) where.path = path_;
    return journalMissingMessage(where, answersBehind_);
}

}  // namespace korvanel
