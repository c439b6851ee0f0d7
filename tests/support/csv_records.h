#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel::testing_support {

using CsvRecord = std::vector<std::string>;

// Splits CSV text into records the way spreadsheets and the usual CSV readers do: fields are
// separated by commas, records by a line feed (a carriage return before it is dropped), and a
// field in double quotes may hold commas, line breaks and doubled quotes. Every record must end
// with its line feed; text that does not (a half-written last line) or a quote left open gives
// nothing.
inline std::optional<std::vector<CsvRecord>> parseCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the current field was quoted (only a separator may follow)
    bool recordOpen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        recordOpen = true;
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
                wasQuoted = true;
            }
            continue;
        }
        if (c == ',' || c == '\n') {
            record.push_back(field);
            field.clear();
            wasQuoted = false;
            if (c == '\n') {
                records.push_back(record);
                record.clear();
                recordOpen = false;
            }
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else if (wasQuoted) {
            return std::nullopt;  // text after a closing quote
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted || recordOpen) return std::nullopt;
    return records;
}

}  // namespace korvanel::testing_support
