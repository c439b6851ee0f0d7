/*
 * Writes the journal's column names line, its values and its rows from kJournalRowColumns, keeping
 * only the columns a given format has.
 */
#include "journal/journal_columns.h"

#include <charconv>
#include <cmath>

#include "format/number_text.h"

namespace korvanel {

std::string journalColumnsLine(int format) {
    std::string line;
    for (const JournalColumn& column : kJournalRowColumns) {
        // Skips columns newer than the format: format 2 gives the eight names without time_ms.
        if (column.sinceFormat > format) continue;
        if (!line.empty()) line += ',';
        line += column.name;
    }
    return line;
}

std::string journalValueText(const JournalColumn& column, double value) {
    if (column.kind == JournalColumnKind::number) return numberText(value);
    char buffer[32];
    // Whole columns are rounded to the nearest integer: 45.4 is written "45" and 45.5 "46".
    const auto whole = static_cast<long long>(std::llround(value));
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, whole);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string journalRowText(const JournalRow& row, int format) {
    std::string line;
    bool first = true;
    for (const JournalColumn& column : kJournalRowColumns) {
        if (column.sinceFormat > format) continue;
        if (!first) line += ',';
        first = false;
        const std::optional<double> value = column.get(row);
        // A missing value leaves the field empty, so a format 3 row with no time ends in its stage
        // and a comma, such as "...,3,".
        line += value ? journalValueText(column, *value) : std::string(kNoValueField);
    }
    return line + "\n";
}

}  // namespace korvanel
