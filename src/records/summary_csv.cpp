/*
 * Builds the per-run summary table. summaryFields turns a RunEntry into ordered name, text and
 * number-flag triples. summaryCsv takes the header row from the fields of an empty RunEntry, then
 * writes one row per entry that is a run. Text values pass through spreadsheetText, and each row
 * is joined by csvLine.
 */
#include "records/summary_csv.h"

#include <string_view>

#include "format/number_text.h"
#include "journal/run_details.h"
#include "platform/path_text.h"
#include "records/terminal_text.h"

namespace korvanel {
namespace {

// Puts each field through csvField, separates the fields with commas and ends the row with a
// single LF.
std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) {
        if (!line.empty()) line += ',';
        line += csvField(field);
    }
    return line + "\n";
}

// An absent value gives an empty cell that is still flagged as a number, so summaryCsv does not
// pass it through spreadsheetText.
SummaryField number(const char* name, const std::optional<double>& value) {
    return {name, value ? numberText(*value) : std::string(), true};
}

SummaryField whole(const char* name, long long value) {
    return {name, std::to_string(value), true};
}

}  // namespace

std::string spreadsheetText(const std::string& text) {
    std::string cell = terminalText(text);
    // Only the first character after escaping is checked. Text "-3" becomes "'-3", while " =x" is
    // left as it is.
    if (cell.empty() || std::string_view("=+-@").find(cell.front()) == std::string_view::npos)
        return cell;
    return "'" + cell;
}

std::vector<SummaryField> summaryFields(const RunEntry& run) {
    const JournalHeader& header = run.header;
    std::vector<SummaryField> fields{{"file", utf8Of(run.file.filename())},
                                     {"started", journalStartedText(header.startedAt)}};
    for (const DetailField& field : kDetailFields)
        fields.push_back({field.key, header.details.*field.member});
    // Reads one end of the interval through a member pointer, or gives nothing when the run has no
    // interval, so both bound columns are empty together.
    const auto bound = [&](double Interval::*end) {
        return run.interval ? std::optional((*run.interval).*end) : std::nullopt;
    };
    fields.push_back(whole("method", header.method));
    fields.push_back({"method_name", header.caption});
    fields.push_back(whole("answers", static_cast<long long>(run.answers)));
    fields.push_back(number("estimate", run.estimate));
    fields.push_back(number("lower_bound", bound(&Interval::lower)));
    fields.push_back(number("upper_bound", bound(&Interval::upper)));
    fields.push_back({"run_end", runEndText(run.end)});
    fields.push_back({"damage", run.damage});
    // The operator's marks: valid 1 or 0, the session's threshold 1 or 0.
    fields.push_back(whole("valid", run.marks.notValid ? 0 : 1));
    fields.push_back({"not_valid_reason", run.marks.notValidReason});
    fields.push_back({"note", run.marks.note});
    fields.push_back(whole("session_threshold", run.marks.sessionThreshold ? 1 : 0));
    return fields;
}

std::string summaryCsv(const std::vector<RunEntry>& entries) {
    std::vector<std::string> names;
    // The header comes from an empty RunEntry, so it has the same names in the same order as every
    // row, even when no entry is a run.
    for (const SummaryField& field : summaryFields(RunEntry{}))
        names.push_back(field.name);
    std::string text = csvLine(names);
    for (const RunEntry& entry : entries) {
        if (!entry.isRun()) continue;
        std::vector<std::string> values;
        for (const SummaryField& field : summaryFields(entry))
            values.push_back(field.isNumber ? field.text : spreadsheetText(field.text));
        text += csvLine(values);
    }
    return text;
}

}  // namespace korvanel
