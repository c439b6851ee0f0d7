#include "run/run_journal.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <system_error>

#include "format/number_text.h"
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
           commentLine(kJournalStartedKey, {journalStartedText(header.startedAt)}) +
           detailLines(header.details) + journalColumnsLine() + "\n";
}

// "2026-12-13_143005.csv", or with the suffix "_n" for the n-th name tried (n > 1).
std::string journalFileName(const std::string& stem, int n) {
    std::string name = stem;
    if (n > 1) name.append("_").append(std::to_string(n));
    return name.append(".csv");
}

// Whether an environment value names a folder a journal may go below: an absolute path other
// than the root folder itself.
bool namesUserFolder(const char* value) {
    if (value == nullptr) return false;
    const std::filesystem::path folder(value);
    return folder.is_absolute() && folder.lexically_normal() != folder.root_path();
}

}  // namespace

LocalDateTime localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return {};
    LocalDateTime at{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
    const long offset = local.tm_gmtoff / 60;
    if (offset >= -kLargestUtcOffsetMinutes && offset <= kLargestUtcOffsetMinutes)
        at.utcOffsetMinutes = static_cast<int>(offset);
    return at;
}

std::int64_t epochSeconds(const LocalDateTime& at) {
    std::tm fields{};
    fields.tm_year = at.year - 1900;
    fields.tm_mon = at.month - 1;
    fields.tm_mday = at.day;
    fields.tm_hour = at.hour;
    fields.tm_min = at.minute;
    fields.tm_sec = at.second;
    if (!at.utcOffsetMinutes) {
        fields.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&fields));
    }
    return static_cast<std::int64_t>(::timegm(&fields)) -
           static_cast<std::int64_t>(*at.utcOffsetMinutes) * 60;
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

std::string journalStartedText(const LocalDateTime& time) {
    std::string text = journalTimeText(time);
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

std::filesystem::path journalFolder(const char* xdgDataHome, const char* home) {
    std::filesystem::path data;
    if (namesUserFolder(xdgDataHome)) {
        data = xdgDataHome;
    } else if (namesUserFolder(home)) {
        data = std::filesystem::path(home) / ".local" / "share";
    } else {
        return {};
    }
    return data.lexically_normal() / "korvanel" / "runs";
}

std::string journalFailureMessage(const JournalFailure& failure) {
    const std::string path =
        failure.path.empty() ? std::string() : "Path: " + failure.path.string() + "\n";
    return "This run's answers cannot be saved to its journal file.\n\n" + path +
           "Reason: " + failure.reason +
           "\n\nThe run goes on as usual; the history on screen and the report still hold "
           "every answer.";
}

RunJournal::~RunJournal() = default;

void RunJournal::fail(const FileError& error) {
    file_.close();
    if (!failure_) failure_ = JournalFailure{error.path, error.reason};
}

void RunJournal::begin(const std::filesystem::path& folder, const JournalHeader& header) {
    end(header.startedAt, JournalEndReason::start);
    file_.close();
    path_.clear();
    endIsLast_ = false;
    failure_.reset();
    messageTaken_ = false;

    if (folder.empty()) {
        failure_ = JournalFailure{folder, kNoDataFolderReason};
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        failure_ = JournalFailure{folder, error.message()};
        return;
    }

    const std::string stem = journalFileStem(header.startedAt, header.details.subject);
    for (int n = 1; n <= kMaxNameSuffix; ++n) {
        const auto created = file_.create(folder / journalFileName(stem, n));
        if (!created) break;
        if (created->code != EEXIST || n == kMaxNameSuffix) {
            fail(*created);
            return;
        }
    }
    path_ = file_.path();
    write(headerText(header));
    if (!file_.isOpen()) {
        // A journal without its header is no journal: nothing of it is left behind.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        path_.clear();
    }
}

void RunJournal::resume(const std::filesystem::path& file) {
    file_.close();
    path_ = file;
    endIsLast_ = false;  // an interrupted run's journal ends with a row or its header
    failure_.reset();
    messageTaken_ = false;

    const SmallFile read = readSmallFile(file, kMaxJournalBytes);
    if (read.status != SmallFile::Status::read) {
        fail(read.status == SmallFile::Status::missing
                 ? FileError{file, systemReason(ENOENT), ENOENT}
                 : read.error);
        return;
    }
    const std::size_t lastLineEnd = read.bytes.rfind('\n');
    const std::size_t whole = lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1;
    if (const auto failure = file_.reopen(file, whole)) fail(*failure);
}

void RunJournal::append(const StepResult& step, std::int64_t elapsedMs) {
    if (!file_.isOpen()) return;
    write(journalRowText(journalRowOf(step, elapsedMs)));
    if (file_.isOpen()) endIsLast_ = false;
}

void RunJournal::end(const LocalDateTime& at, JournalEndReason why) {
    if (!file_.isOpen() || endIsLast_) return;
    write(commentLine(kJournalEndedKey, {journalTimeText(at), journalEndText(why)}));
    if (file_.isOpen()) endIsLast_ = true;
}

void RunJournal::write(std::string_view lines) {
    if (const auto failure = file_.append(lines)) fail(*failure);
}

std::optional<std::string> RunJournal::takeFailureMessage() {
    if (!failure_ || messageTaken_) return std::nullopt;
    messageTaken_ = true;
    return journalFailureMessage(*failure_);
}

}  // namespace korvanel
