#include "run/run_journal.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <system_error>

#include "format/number_text.h"

namespace korvanel {
namespace {

// Names tried for one start time before giving up: the plain one, then _2 .. _999.
constexpr int kMaxNameSuffix = 999;

std::string reasonOf(int error) {
    return std::system_category().message(error);
}

std::string dateText(const LocalDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buffer;
}

std::string timeText(const LocalDateTime& t, const char* separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d%s%02d%s%02d", t.hour, separator, t.minute, separator,
                  t.second);
    return buffer;
}

// One comment line of the header: "# key,field,field...".
std::string commentLine(std::string_view key, std::initializer_list<std::string> fields) {
    std::string line = "# " + std::string(key);
    for (const std::string& field : fields)
        line += "," + field;
    return line + "\n";
}

std::string detailLines(const RunDetails& details) {
    std::string lines;
    for (const DetailField& field : kDetailFields) {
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
           commentLine(kJournalStartedKey, {journalTimeText(header.startedAt)}) +
           detailLines(header.details) + kJournalColumns + "\n";
}

std::string rowText(const StepResult& step) {
    return std::to_string(step.step) + "," + numberText(step.shownOutput) + "," +
           numberText(step.recordedOutput) + "," + std::to_string(step.response) + "," +
           numberText(step.estimate) + "," + numberText(step.interval.lower) + "," +
           numberText(step.interval.upper) + "," + std::to_string(step.cue.stage) + "\n";
}

// Makes the folder's list of files durable, so a new journal survives a power cut by name
// too. Some file systems cannot sync a folder; the file's own data is synced regardless.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

LocalDateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string journalFileStem(const LocalDateTime& time) {
    return dateText(time) + "_" + timeText(time, "");
}

std::string journalFileStem(const LocalDateTime& time, std::string_view subject) {
    const std::string safe = fileSafeSubject(subject);
    return (safe.empty() ? "" : safe + "_") + journalFileStem(time);
}

std::string journalTimeText(const LocalDateTime& time) {
    return dateText(time) + " " + timeText(time, ":");
}

const char* journalEndText(JournalEndReason why) {
    switch (why) {
        case JournalEndReason::start: return "start";
        case JournalEndReason::reset: return "reset";
        case JournalEndReason::quit: return "quit";
    }
    return "";
}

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
    return "This run's answers cannot be saved to its journal file.\n\n"
           "Path: " +
           failure.path.string() + "\nReason: " + failure.reason +
           "\n\nThe run goes on as usual; the history on screen and the report still hold "
           "every answer.";
}

RunJournal::~RunJournal() {
    close();
}

void RunJournal::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void RunJournal::fail(const std::filesystem::path& where, int error) {
    close();
    if (!failure_) failure_ = JournalFailure{where, reasonOf(error)};
}

void RunJournal::begin(const std::filesystem::path& folder, const JournalHeader& header) {
    end(header.startedAt, JournalEndReason::start);
    close();
    path_.clear();
    written_ = 0;
    endIsLast_ = false;
    failure_.reset();
    messageTaken_ = false;

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        failure_ = JournalFailure{folder, error.message()};
        return;
    }

    const std::string stem = journalFileStem(header.startedAt, header.details.subject);
    for (int n = 1; n <= kMaxNameSuffix && fd_ < 0; ++n) {
        const std::filesystem::path candidate =
            folder / (stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".csv");
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            path_ = candidate;
        } else if (errno != EEXIST) {
            fail(candidate, errno);
            return;
        }
    }
    if (fd_ < 0) {
        fail(folder / (stem + "_" + std::to_string(kMaxNameSuffix) + ".csv"), EEXIST);
        return;
    }
    if (writeDurably(headerText(header))) syncFolder(folder);
}

void RunJournal::append(const StepResult& step) {
    if (fd_ < 0) return;
    if (writeDurably(rowText(step))) endIsLast_ = false;
}

void RunJournal::end(const LocalDateTime& at, JournalEndReason why) {
    if (fd_ < 0 || endIsLast_) return;
    if (writeDurably(commentLine(kJournalEndedKey, {journalTimeText(at), journalEndText(why)})))
        endIsLast_ = true;
}

bool RunJournal::writeDurably(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            // Leave no half row behind: the file keeps exactly the complete lines.
            if (done > 0 && ::ftruncate(fd_, static_cast<off_t>(written_)) == 0) ::fsync(fd_);
            fail(path_, error);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) {
        fail(path_, errno);
        return false;
    }
    written_ += static_cast<long long>(done);
    return true;
}

std::optional<std::string> RunJournal::takeFailureMessage() {
    if (!failure_ || messageTaken_) return std::nullopt;
    messageTaken_ = true;
    return journalFailureMessage(*failure_);
}

}  // namespace korvanel
