#include "journal/journal_reader.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/methods.h"
#include "format/number_text.h"
#include "platform/durable_file.h"

namespace korvanel {
namespace {

// A file of garbage could fill a list with a damage report per line; the first ones say what
// is wrong, a note says that more follow.
constexpr std::size_t kMaxDamageReports = 100;
// Damage reasons quote the text they could not read, cut to this length.
constexpr std::size_t kMaxQuotedText = 40;

// Gives "abc" for abc; a 50-character text keeps its first 40 characters and gains "..." before
// the closing quote.
std::string quotedText(std::string_view text) {
    std::string quoted = "\"";
    quoted += text.substr(0, kMaxQuotedText);
    if (text.size() > kMaxQuotedText) quoted += "...";
    quoted += '"';
    return quoted;
}

// Splits one line into CSV fields: commas separate them, a field in double quotes may hold
// commas and doubled quotes. Nothing when a quote is left open or text follows a closing one.
std::optional<std::vector<std::string>> csvFields(std::string_view line) {
    // Starts with one empty field, so an empty line gives one empty field and a,,b gives three; a
    // quote opens only at the start of a field, so ab"c stays one field of four characters.
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    bool closed = false;  // the current field's quotes were closed: only a comma may follow
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                // A doubled quote inside quotes is one quote: the field written "x,""y""" reads as
                // x,"y".
                fields.back() += '"';
                ++i;
            } else {
                inQuotes = false;
                closed = true;
            }
        } else if (c == ',') {
            fields.emplace_back();
            closed = false;
        } else if (closed) {
            // Text after a closing quote, as in "a"b, makes the whole line unreadable.
            return std::nullopt;
        } else if (c == '"' && fields.back().empty()) {
            inQuotes = true;
        } else {
            fields.back() += c;
        }
    }
    if (inQuotes) return std::nullopt;
    return fields;
}

// from_chars must consume the whole text and skips no blanks, so "45x", " 45" and the empty text
// are refused, as is a value too large for T.
template <class T>
std::optional<T> wholeNumber(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A number as the journal writes it: "." as the decimal point, nothing around it.
std::optional<double> journalNumber(std::string_view text) {
    const auto value = wholeNumber<double>(text);
    // from_chars reads "inf" and "nan" as doubles, and no journal number may be either.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> digitsOnly(std::string_view text) {
    // Refuses the sign that from_chars would accept for a signed T, so "-3" is no whole number
    // here; an empty text passes this loop and then fails in wholeNumber().
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return wholeNumber<T>(text);
}

std::optional<int> digits(std::string_view text) {
    return digitsOnly<int>(text);
}

// "2026-12-13 14:30:05", or, where `offsetAllowed`, also with its UTC offset
// "2026-12-13 14:30:05+01:00".
std::optional<LocalDateTime> journalTime(std::string_view text, bool offsetAllowed = false) {
    constexpr std::size_t kPlain = 19;
    constexpr std::size_t kOffset = 6;  // "+01:00"
    // The offset is read only from a text of exactly 25 characters; with offsetAllowed, a
    // 19-character text is still accepted without an offset, and the caller decides whether that
    // will do.
    const bool withOffset = offsetAllowed && text.size() == kPlain + kOffset;
    if (text.size() != (withOffset ? kPlain + kOffset : kPlain) || text[4] != '-' ||
        text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    const auto hour = digits(text.substr(11, 2));
    const auto minute = digits(text.substr(14, 2));
    const auto second = digits(text.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Each field is checked on its own: any day from 1 to 31 passes whatever the month, and a
    // second of 60 is accepted.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
        *second > 60)
        return std::nullopt;
    LocalDateTime time{*year, *month, *day, *hour, *minute, *second};
    if (!withOffset) return time;
    const std::string_view offset = text.substr(kPlain);
    const auto offsetHours = digits(offset.substr(1, 2));
    const auto offsetMinutes = digits(offset.substr(4, 2));
    if ((offset[0] != '+' && offset[0] != '-') || offset[3] != ':' || !offsetHours ||
        !offsetMinutes || *offsetMinutes > 59)
        return std::nullopt;
    // "+05:30" gives 330 minutes and "-05:30" gives -330; more than kLargestUtcOffsetMinutes in
    // either direction is refused.
    const int minutes = *offsetHours * 60 + *offsetMinutes;
    if (minutes > kLargestUtcOffsetMinutes) return std::nullopt;
    time.utcOffsetMinutes = offset[0] == '-' ? -minutes : minutes;
    return time;
}

// Only the exact texts that journalEndText() gives for the three reasons match; case and blanks
// count.
std::optional<JournalEndReason> endReason(std::string_view text) {
    for (JournalEndReason why :
         {JournalEndReason::start, JournalEndReason::reset, JournalEndReason::quit}) {
        if (text == journalEndText(why)) return why;
    }
    return std::nullopt;
}

// Whether the row's interval can be its estimate's: the estimate lies within it, or the
// interval is the one the guide tables give the estimate at its step, which may leave the
// estimate outside (their first lower entries of method 1 are negative), in some method or,
// after a Reset with none selected, 0 to 0.
bool isIntervalOfEstimate(const JournalRow& row) {
    // Built on the first call and shared by every later row.
    static const GuideTables tables;
    if (row.estimate >= row.interval.lower && row.estimate <= row.interval.upper) return true;
    const auto same = [&row](const Interval& interval) {
        return interval.lower == row.interval.lower && interval.upper == row.interval.upper;
    };
    if (same(Interval{})) return true;
    // A row does not name its method, so an interval that any method's table gives at this step
    // and estimate is accepted; the comparison is exact because number columns read back the same
    // double that was written.
    for (const Method& method : kMethods) {
        if (same(tables.interval(method.number, row.step, row.estimate))) return true;
    }
    return false;
}

class Parser {
public:
    Journal run(std::string_view text);

private:
    void line(int number, std::string_view text);
    void headerLine(int number, const std::vector<std::string>& fields);
    void detailLine(int number, const std::vector<std::string>& fields);
    void columnsLine(int number);
    void endLine(int number, const std::vector<std::string>& fields);
    void takeBackLine(int number, const std::vector<std::string>& fields);
    void row(int number, std::string_view text);
    std::optional<JournalRow> rowValues(int number, const std::vector<std::string_view>& fields);
    void checkSeeds(int number);
    void placeRow(int number, const JournalRow& row);
    void skipDamagedRow();
    bool hasFields(int number, const std::vector<std::string>& fields, std::size_t count);
    void damage(int number, std::string reason);

    Journal journal_;
    bool stopped_ = false;       // the text is not a journal: nothing more is read
    bool inBody_ = false;        // the column names have been read
    bool rowsAfterEnd_ = false;  // the next row opens a segment after an end line
    std::optional<int> previousStep_;
    std::optional<std::int64_t> latestTimeMs_;  // of the latest row read with a time
    std::vector<std::string> keysSeen_;
    std::size_t damageCount_ = 0;
    int seedsLine_ = 0;
    std::array<std::string, 2> seedTexts_;  // as written: a reason quotes them so
    int methodLine_ = 0;
};

Journal Parser::run(std::string_view text) {
    int number = 0;
    std::size_t begin = 0;
    while (begin < text.size() && !stopped_) {
        ++number;
        const std::size_t end = text.find('\n', begin);
        // A last piece without a line feed is not parsed, and its number is kept as truncatedLine;
        // a text that ends in a line feed has no such piece.
        if (end == std::string_view::npos) {
            journal_.truncatedLine = number;
            break;
        }
        std::string_view lineText = text.substr(begin, end - begin);
        if (lineText.ends_with('\r')) lineText.remove_suffix(1);  // saved again on Windows
        line(number, lineText);
        begin = end + 1;
    }
    // number stays 0 only for an empty text; a text whose reading was stopped is not also blamed
    // for lacking its column names.
    if (number == 0)
        damage(0, "the file is empty");
    else if (!inBody_ && !stopped_)
        damage(number, "the file ends before the column names");
    return std::move(journal_);
}

// Every damaged line is counted, but only the first 100 are listed, followed by the one note: 150
// damaged lines give 101 entries.
void Parser::damage(int number, std::string reason) {
    ++damageCount_;
    if (damageCount_ <= kMaxDamageReports) {
        journal_.damage.push_back({number, std::move(reason)});
    } else if (damageCount_ == kMaxDamageReports + 1) {
        journal_.damage.push_back({number, "more damaged lines follow from here on"});
    }
}

bool Parser::hasFields(int number, const std::vector<std::string>& fields, std::size_t count) {
    if (fields.size() == count) return true;
    // count includes the key field, so a line expected with count 3 that holds one value is
    // reported as having 1 value instead of 2.
    damage(number, "the " + fields.front() + " line has " + std::to_string(fields.size() - 1) +
                       " values instead of " + std::to_string(count - 1));
    return false;
}

void Parser::line(int number, std::string_view text) {
    // The first line only needs to begin as the program line does; its values are checked again in
    // headerLine().
    if (number == 1 && !text.starts_with(std::string("# ") + kJournalProgramKey + ",")) {
        damage(number, "not a Korvanel journal: it does not begin with its program line");
        stopped_ = true;
        return;
    }
    if (text.empty()) {
        damage(number, "an empty line");
        return;
    }
    if (!text.starts_with('#')) {
        // In the body every plain line is a row; before it, the only plain line allowed is the
        // column names, matched against the format read so far, so the format line must come
        // before them.
        if (inBody_)
            row(number, text);
        else if (text == journalColumnsLine(journal_.format))
            columnsLine(number);
        else
            damage(number, "not a header line nor the column names: " + quotedText(text));
        return;
    }
    // A comment line must be "# " followed by CSV fields; "#x" or an open quote is damage.
    const auto fields = text.starts_with("# ") ? csvFields(text.substr(2)) : std::nullopt;
    if (!fields) {
        damage(number, "not a comment line as the program writes it: " + quotedText(text));
        return;
    }
    // End lines may repeat, so they are handled before the check for a second header key.
    if (fields->front() == kJournalEndedKey) {
        if (inBody_)
            endLine(number, *fields);
        else
            damage(number, "an end line before the column names");
        return;
    }
    if (inBody_ && fields->front() == kJournalTakenBackKey) {
        takeBackLine(number, *fields);
        return;
    }
    if (inBody_) {
        damage(number, "a header line after the column names: " + quotedText(text));
        return;
    }
    // A repeated header key is reported and dropped; the first line with that key stands.
    for (const std::string& seen : keysSeen_) {
        if (seen == fields->front()) {
            damage(number, "a second " + fields->front() + " line");
            return;
        }
    }
    // Recorded before headerLine() checks the line, so a malformed line still counts as present,
    // and columnsLine() does not also report it missing.
    keysSeen_.push_back(fields->front());
    headerLine(number, *fields);
}

void Parser::headerLine(int number, const std::vector<std::string>& fields) {
    const std::string& key = fields.front();
    JournalHeader& header = journal_.header;
    if (key == kJournalProgramKey) {
        if (!hasFields(number, fields, 3)) return;
        if (fields[1] != kJournalProgramName) {
            damage(number, "written by another program: " + quotedText(fields[1]));
            stopped_ = true;
            return;
        }
        journal_.programVersion = fields[2];
    } else if (key == kJournalFormatKey) {
        if (!hasFields(number, fields, 2)) return;
        const auto format = digits(fields[1]);
        // Refuses 1 as well as any format newer than this program writes, so files of format 1 are
        // read without a format line.
        if (!format || *format < 2 || *format > kJournalFormat) {
            damage(number, "format " + quotedText(fields[1]) + " is not one this program reads");
            stopped_ = true;
            return;
        }
        journal_.format = *format;
    } else if (key == kJournalMethodKey) {
        if (!hasFields(number, fields, 3)) return;
        const auto method = digits(fields[1]);
        const auto caption = unescapeHeaderValue(fields[2]);
        // Method 0 passes this check; only numbers above kMethodCount are refused.
        if (!method || *method > kMethodCount) {
            damage(number, "not a method: " + quotedText(fields[1]));
        } else if (!caption) {
            damage(number, "the method's caption holds an unknown escape");
        } else {
            header.method = *method;
            header.caption = *caption;
            methodLine_ = number;
        }
    } else if (key == kJournalSeedsKey) {
        if (!hasFields(number, fields, 3)) return;
        const auto lower = journalNumber(fields[1]);
        const auto upper = journalNumber(fields[2]);
        if (!lower || !upper) {
            damage(number,
                   "the seed outputs are not numbers: " + quotedText(fields[1] + "," + fields[2]));
            return;
        }
        // Checked against the method only when the column names arrive, since the method and seeds
        // lines may come in either order; the texts are kept so they can be quoted then.
        header.seeds = {*lower, *upper};
        seedsLine_ = number;
        seedTexts_ = {fields[1], fields[2]};
    } else if (key == kJournalStartedKey) {
        if (!hasFields(number, fields, 2)) return;
        // Decided by the format read so far, so the format line must come before this line for an
        // offset to be required.
        const bool offsetWritten = journal_.format >= kFirstFormatWithUtcOffset;
        const auto started = journalTime(fields[1], offsetWritten);
        if (!started) {
            damage(number, "not a date and time: " + quotedText(fields[1]));
            return;
        }
        if (offsetWritten && !started->utcOffsetMinutes) {
            damage(number, "the start time has no UTC offset: " + quotedText(fields[1]));
            return;
        }
        header.startedAt = *started;
    } else {
        detailLine(number, fields);
    }
}

void Parser::detailLine(int number, const std::vector<std::string>& fields) {
    const DetailField* field = detailFieldByKey(fields.front());
    if (field == nullptr) {
        damage(number, "an unknown header line: " + quotedText(fields.front()));
        return;
    }
    if (!hasFields(number, fields, 2)) return;
    const auto value = unescapeHeaderValue(fields[1]);
    if (!value) {
        damage(number, "the " + fields.front() + " holds an unknown escape");
        return;
    }
    journal_.header.details.*field->member = *value;
}

void Parser::columnsLine(int number) {
    // The body begins even when the header is incomplete, with the first segment already open for
    // rows and end lines.
    inBody_ = true;
    journal_.segments.emplace_back();
    bool complete = true;
    for (const char* key :
         {kJournalProgramKey, kJournalMethodKey, kJournalSeedsKey, kJournalStartedKey}) {
        bool seen = false;
        for (const std::string& k : keysSeen_)
            seen = seen || k == key;
        if (!seen) {
            damage(number, std::string("the header has no ") + key + " line");
            complete = false;
        }
    }
    const JournalHeader& header = journal_.header;
    // Both lines must have been read whole; a damaged method or seeds line already has a report of
    // its own.
    if (seedsLine_ > 0 && methodLine_ > 0 && !isSeedRangeOf(header.method, header.seeds)) {
        damage(seedsLine_, "no run of method " + std::to_string(header.method) +
                               " starts from the seed outputs " + quotedText(seedTexts_[0]) +
                               " and " + quotedText(seedTexts_[1]));
    }
    // Any damage before this point, not only a missing key, leaves hasHeader false; the format
    // line is not among the required ones.
    journal_.hasHeader = complete && journal_.damage.empty();
}

void Parser::endLine(int number, const std::vector<std::string>& fields) {
    if (!hasFields(number, fields, 3)) return;
    // End times carry no UTC offset in any format.
    const auto at = journalTime(fields[1]);
    const auto why = endReason(fields[2]);
    if (!at) {
        damage(number, "not a date and time: " + quotedText(fields[1]));
        return;
    }
    if (!why) {
        damage(number, "not a reason for a run to end: " + quotedText(fields[2]));
        return;
    }
    // segments is never empty here: columnsLine() opened the first one before any body line was
    // read.
    JournalSegment& segment = journal_.segments.back();
    if (segment.end) {
        damage(number, "a second end line without an answer between");
        return;
    }
    segment.end = JournalEnd{number, *at, fields[2]};
    // The next row, not this line, opens a new segment, and it does so only when the reason is
    // Reset.
    rowsAfterEnd_ = true;
}

// The one place where a take-back undoes its answer: the row leaves the segment, so that every
// reader (continuing, the browser, the exports, the replay) sees the answers as they stand.
void Parser::takeBackLine(int number, const std::vector<std::string>& fields) {
    if (!hasFields(number, fields, 2)) return;
    const auto step = digits(fields[1]);
    if (!step) {
        damage(number, "not a step: " + quotedText(fields[1]));
        return;
    }
    // Only the first segment, before any end line, can lose an answer.
    if (rowsAfterEnd_ || journal_.segments.size() != 1) {
        damage(number, "a take-back outside the run under way");
        return;
    }
    // The step must be the latest one: after rows 1, 2 and 3, only a take-back of 3 is accepted,
    // and the next row is then expected to be step 3 again.
    if (!previousStep_ || *step != *previousStep_) {
        damage(number,
               "a take-back of step " + std::to_string(*step) + ", which is not the latest answer");
        return;
    }
    std::vector<JournalRow>& rows = journal_.segments.back().rows;
    // A damaged row was reported already; its take-back only moves the step due back.
    if (!rows.empty() && rows.back().step == *step) {
        journal_.takenBack.push_back(rows.back());
        rows.pop_back();
    }
    // Taking back step 1 leaves no step behind, so the next row must be step 1.
    previousStep_ = *step > 1 ? std::optional<int>(*step - 1) : std::nullopt;
    // answerLines drops by one with each take-back and never goes below 0.
    if (journal_.answerLines > 0) --journal_.answerLines;
}

void Parser::row(int number, std::string_view text) {
    // Counted before any check, so damaged rows are included in answerLines too.
    ++journal_.answerLines;
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    for (;;) {
        // Rows are split at every comma and quotes are not handled: "1,2," gives three fields, the
        // last one empty. With no further comma, substr() takes the rest of the line.
        const std::size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma - begin));
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    // Formats 1 and 2 have eight fields per row; format 3 has nine.
    const std::size_t columns = journalColumnCount(journal_.format);
    if (fields.size() != columns) {
        damage(number, "a row of " + std::to_string(fields.size()) + " fields instead of " +
                           std::to_string(columns) + ": " + quotedText(text));
        skipDamagedRow();
        return;
    }
    const auto values = rowValues(number, fields);
    if (values)
        placeRow(number, *values);
    else
        skipDamagedRow();
}

// Each column's value, read as its kind and checked against the range a run can produce.
std::optional<JournalRow> Parser::rowValues(int number,
                                            const std::vector<std::string_view>& fields) {
    JournalRow row;
    row.line = number;
    std::size_t i = 0;
    for (const JournalColumn& column : kJournalRowColumns) {
        if (column.sinceFormat > journal_.format) continue;
        // i moves only over the columns the format has, which matches the field count checked in
        // row().
        const std::string_view field = fields[i++];
        // Only time_ms may be empty; the row then has no elapsedMs.
        if (field == kNoValueField && column.mayBeEmpty) continue;  // no value in this row
        std::optional<double> value;
        if (column.kind == JournalColumnKind::whole) {
            // Whole columns take digits alone, so "-1", "+4" and "4.0" are refused, even in a
            // column whose range would allow the value.
            if (const auto whole = digitsOnly<long long>(field))
                value = static_cast<double>(*whole);
        } else {
            value = journalNumber(field);
        }
        if (!value) {
            damage(number,
                   std::string("not a ") +
                       (column.kind == JournalColumnKind::whole ? "whole number" : "number") +
                       " in column " + column.name + ": " + quotedText(field));
            return std::nullopt;
        }
        // A stage of "4" is refused here, as is a lower_bound below -101.
        if (*value < column.lowest || *value > column.highest) {
            damage(number, std::string("column ") + column.name + " holds " + quotedText(field) +
                               ", not a value from " + numberText(column.lowest) + " to " +
                               numberText(column.highest));
            return std::nullopt;
        }
        column.set(row, *value);
    }
    if (row.interval.lower > row.interval.upper) {
        damage(number, "the lower bound " + numberText(row.interval.lower) +
                           " is above the upper bound " + numberText(row.interval.upper));
        return std::nullopt;
    }
    if (!isIntervalOfEstimate(row)) {
        damage(number, "the interval " + numberText(row.interval.lower) + " to " +
                           numberText(row.interval.upper) + " is not that of the estimate " +
                           numberText(row.estimate) + " at step " + std::to_string(row.step));
        return std::nullopt;
    }
    if (row.elapsedMs) {
        // Times may stay equal but never fall, across every segment, since latestTimeMs_ is never
        // reset; a row without a time leaves it as it is.
        if (latestTimeMs_ && *row.elapsedMs < *latestTimeMs_) {
            damage(number, "time_ms " + std::to_string(*row.elapsedMs) +
                               " is before the time of the answer above it, " +
                               std::to_string(*latestTimeMs_));
            return std::nullopt;
        }
        latestTimeMs_ = row.elapsedMs;
    }
    return row;
}

// A damaged row counts as the step that was due, so the rows after it are not blamed for it.
void Parser::skipDamagedRow() {
    // After step 4, a damaged row takes step 5, so the next row is expected to be step 6.
    previousStep_ = previousStep_.value_or(0) + 1;
}

void Parser::placeRow(int number, const JournalRow& row) {
    if (rowsAfterEnd_) {
        const std::string& why = journal_.segments.back().end->why;
        if (why != journalEndText(JournalEndReason::reset)) {
            // The row is dropped and rowsAfterEnd_ stays set, so every later answer is refused in
            // the same way.
            damage(number, "an answer after the run ended by " + why);
            return;
        }
        // Answers after a Reset go on in the same trial log, counted from step 1 again.
        rowsAfterEnd_ = false;
        previousStep_.reset();
        journal_.segments.emplace_back();
    }
    const int expected = previousStep_.value_or(0) + 1;
    // With step 7 last, a row of step 9 is refused and counted as step 8, so the next row is
    // expected to be step 9.
    if (row.step != expected) {
        if (row.step != 1) {
            damage(number, "step " + std::to_string(row.step) + " where step " +
                               std::to_string(expected) + " was due");
            skipDamagedRow();
            return;
        }
        // Steps from 1 again: a Reset. Format 1 has no end lines, so this is how its Resets
        // show; in format 2 the end line is missing. Either way the rows that follow belong
        // to the part after the Reset.
        if (journal_.format != 1)
            damage(number, "step 1 where step " + std::to_string(expected) +
                               " was due, without an end line before it");
        // The restarted row is kept in a new segment in either case; only the missing end line
        // counts as damage.
        journal_.segments.emplace_back();
    }
    previousStep_ = row.step;
    journal_.segments.back().rows.push_back(row);
}

}  // namespace

bool Journal::ended() const {
    // An end line closes only its own segment, and rows after a Reset open another, so only the
    // last segment decides.
    return !segments.empty() && segments.back().end.has_value();
}

std::size_t Journal::answerCount() const {
    // Counts the rows kept, unlike answerLines: damaged and taken-back rows are not included.
    std::size_t count = 0;
    for (const JournalSegment& segment : segments)
        count += segment.rows.size();
    return count;
}

const JournalRow* Journal::lastRow() const {
    // Skips empty segments, such as a first segment that ended before any answer; the pointer
    // stays valid while the Journal is unchanged.
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
        if (!segment->rows.empty()) return &segment->rows.back();
    }
    return nullptr;
}

std::vector<JournalRow> Journal::allRows() const {
    std::vector<JournalRow> rows;
    for (const JournalSegment& segment : segments)
        rows.insert(rows.end(), segment.rows.begin(), segment.rows.end());
    return rows;
}

// A fresh Parser for each call, so no state carries over from one text to the next.
Journal parseJournal(std::string_view text) {
    return Parser().run(text);
}

Journal readJournalFile(const std::filesystem::path& path) {
    SmallFile file = readSmallFile(path, kMaxJournalBytes);
    if (file.status == SmallFile::Status::read) return parseJournal(file.bytes);
    Journal unreadable;
    unreadable.damage.push_back(
        {0, file.status == SmallFile::Status::missing ? systemReason(ENOENT) : file.error.reason});
    return unreadable;
}

}  // namespace korvanel
