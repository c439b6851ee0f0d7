/*
 * Turns a run's marks into the text of their file and back, and names that file after the journal.
 * marksText writes a fixed first line, then one key,value line for each mark that is set.
 * parseMarks walks the text line by line, keeps a set of keys already seen, and fills a RunMarks;
 * at the first fault it returns empty marks with a numbered problem.
 */
#include "journal/run_marks.h"

#include <set>

#include "journal/run_journal.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kValidKey = "valid";
constexpr std::string_view kReasonKey = "reason";
constexpr std::string_view kNoteKey = "note";
constexpr std::string_view kSessionThresholdKey = "session_threshold";

// One line of the file: the key, a comma, and the value escaped and put in a CSV field, ended by a
// line feed.
std::string line(std::string_view key, std::string_view value) {
    return std::string(key) + "," + csvField(escapeHeaderValue(value)) + "\n";
}

// The one CSV field that follows a key: as it stands, or in double quotes with "" for a quote.
std::optional<std::string> oneField(std::string_view text) {
    if (!text.starts_with('"')) {
        if (text.find('"') != std::string_view::npos) return std::nullopt;
        return std::string(text);
    }
    if (text.size() < 2 || !text.ends_with('"')) return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '"') {
            // A quote inside must be doubled and must not be the closing one: "a""b" gives a"b,
            // while "a"b" and "a"" are refused.
            if (i + 2 >= text.size() || text[i + 1] != '"') return std::nullopt;
            ++i;
        }
        value += text[i];
    }
    return value;
}

std::optional<bool> flag(const std::string& value) {
    if (value == "0") return false;
    if (value == "1") return true;
    return std::nullopt;
}

// Every refusal drops what was read before it: the marks come back empty, and the problem is
// numbered from 1.
MarksReading refused(std::size_t lineNumber, const std::string& why) {
    return {RunMarks{}, "line " + std::to_string(lineNumber) + ": " + why};
}

}  // namespace

fs::path marksFileOf(const fs::path& journal) {
    fs::path marks = journal;
    marks.replace_extension(kMarksExtension);
    return marks;
}

std::string marksText(const RunMarks& marks) {
    std::string text = std::string(kMarksFirstLine) + "\n";
    if (marks.notValid) {
        text += line(kValidKey, "0");
        // A reason is written only with valid,0, so the reason of a valid run is not written.
        if (!marks.notValidReason.empty()) text += line(kReasonKey, marks.notValidReason);
    }
    if (!marks.note.empty()) text += line(kNoteKey, marks.note);
    if (marks.sessionThreshold) text += line(kSessionThresholdKey, "1");
    return text;
}

MarksReading parseMarks(std::string_view text) {
    MarksReading reading;
    RunMarks& marks = reading.marks;
    std::set<std::string> seen;
    std::size_t number = 0;
    std::size_t start = 0;
    // Every line ends with a line feed; a last line without one was cut short.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return refused(number + 1, "cut short");
        const std::string_view content = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1) {
            if (content != kMarksFirstLine) return refused(1, "not a Korvanel marks file");
            continue;
        }
        // A line is cut at its first comma, so a key never holds one; the rest, commas included,
        // is the value.
        const std::size_t comma = content.find(',');
        if (comma == std::string_view::npos) return refused(number, "no value");
        const std::string key(content.substr(0, comma));
        if (!seen.insert(key).second) return refused(number, "\"" + key + "\" given twice");
        const std::optional<std::string> field = oneField(content.substr(comma + 1));
        const std::optional<std::string> value = field ? unescapeHeaderValue(*field) : std::nullopt;
        if (!value) return refused(number, "a value that is not as written");
        if (key == kValidKey || key == kSessionThresholdKey) {
            const std::optional<bool> on = flag(*value);
            if (!on) return refused(number, "\"" + key + "\" is neither 0 nor 1");
            // valid,1 is accepted and leaves notValid false, the same as no valid line at all.
            if (key == kValidKey) marks.notValid = !*on;
            if (key == kSessionThresholdKey) marks.sessionThreshold = *on;
        } else if (key == kReasonKey) {
            // Lengths are counted in bytes of the unescaped value.
            if (value->size() > kMaxReasonLength) return refused(number, "a reason too long");
            marks.notValidReason = *value;
        } else if (key == kNoteKey) {
            if (value->size() > kMaxNoteLength) return refused(number, "a note too long");
            marks.note = *value;
        } else {
            return refused(number, "an unknown mark \"" + key + "\"");
        }
    }
    // Empty text never enters the loop and is refused as a whole; the first line alone gives empty
    // marks without a problem.
    if (number == 0) return refused(1, "empty");
    return reading;
}

MarksReading readMarks(const fs::path& journal) {
    const SmallFile file = readSmallFile(marksFileOf(journal), kMaxMarksBytes);
    // No file means no marks and no problem; a file that could not be read gives its reason, with
    // empty marks.
    if (file.status == SmallFile::Status::missing) return {};
    if (file.status == SmallFile::Status::failed) return {RunMarks{}, file.error.reason};
    return parseMarks(file.bytes);
}

std::optional<FileError> writeMarks(const fs::path& journal, const RunMarks& marks) {
    // Empty marks are written too, as a file that holds the first line alone.
    return replaceOwnFile(marksFileOf(journal), marksText(marks));
}

std::string marksSummaryText(const RunMarks& marks) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    // Parts come in a fixed order, as in "not valid: coil moved; session's threshold; note"; no
    // marks give an empty text.
    if (marks.notValid)
        add(marks.notValidReason.empty() ? "not valid" : "not valid: " + marks.notValidReason);
    if (marks.sessionThreshold) add("session's threshold");
    if (!marks.note.empty()) add("note");
    return text;
}

bool shareASessionThreshold(const RunDetails& a, const RunDetails& b) {
    return a.subject == b.subject && a.session == b.session && a.muscle == b.muscle &&
           a.muscleState == b.muscleState;
}

}  // namespace korvanel
