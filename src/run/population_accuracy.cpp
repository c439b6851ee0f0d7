/*
 * Reads and writes the population accuracy table, a CSV text with a title line, four "# key,value"
 * header lines, a column-name line and then one row per method and step, and answers questions
 * from it. parseAccuracyTable checks the lines in order and returns the first problem as "line N:
 * ..." text instead of a table; accuracyTableText writes the same layout. shippedAccuracyTable
 * parses the compiled-in bytes once. The other functions find the first step from which a method
 * stays within an accuracy target and build the sentences shown for a row.
 */
#include "run/population_accuracy.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "engine/methods.h"
#include "format/number_pattern.h"
#include "format/number_text.h"
#include "run/pest_run.h"

namespace korvanel {

// The shipped table's bytes, compiled in from population_accuracy.csv.
extern const unsigned char kPopulationAccuracyCsv[];
extern const std::size_t kPopulationAccuracyCsvSize;

namespace {

constexpr const char* kTitle = "# Korvanel population accuracy,1";
constexpr const char* kCommandKey = "command";
constexpr const char* kSubjectsKey = "subjects";
constexpr const char* kSeedKey = "seed";
constexpr const char* kRawErrorKey = "raw error";
constexpr std::size_t kFixedColumns = 4;  // method, step, coverage, median
// A row is the four fixed fields followed by one error field per accuracy share.
constexpr std::size_t kColumns = kFixedColumns + kAccuracyShareCount;
// Upper bound when parsing medians and share errors.
constexpr double kLargestError = 1e6;  // % of the threshold: more is no estimate at all
constexpr int kLargestSubjects = 10'000'000;

// Each share column is named by its whole percent, (k + 1) × 100 divided by the denominator in
// integers; with a denominator of 10 they would run abs_error_pct_10 to abs_error_pct_100.
std::string columnNames() {
    std::string names = "method,step,coverage,median_abs_error_pct";
    for (int k = 0; k < kAccuracyShareCount; ++k)
        names += ",abs_error_pct_" + std::to_string((k + 1) * 100 / kAccuracyShareDenominator);
    return names;
}

// Always returns at least one part: empty text gives one empty part and a trailing separator a
// trailing empty part. Example "a,,b" gives "a", "", "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// The number must fill the whole text: empty text, trailing characters ("12x" stops before x) or a
// value outside lowest..highest give nothing; from_chars also refuses a leading '+' or spaces.
std::optional<long long> wholeIn(std::string_view text, long long lowest, long long highest) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// parseNumber decides the syntax; this adds only the closed range check.
std::optional<double> numberIn(std::string_view text, double lowest, double highest) {
    const std::optional<double> value = parseNumber(text);
    if (!value || *value < lowest || *value > highest) return std::nullopt;
    return value;
}

// One "# key,value" line: the value after the key, or nothing when the line is another's.
std::optional<std::string_view> headerValue(std::string_view line, std::string_view key) {
    // The key must be followed directly by a comma: "# seed,42" with key "seed" gives "42".
    const std::string prefix = "# " + std::string(key) + ",";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    return line.substr(prefix.size());
}

std::string lineProblem(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Returns the first failing field's problem without a line number; parseAccuracyTable adds it.
std::variant<AccuracyRow, std::string> parseRow(std::string_view line) {
    const std::vector<std::string_view> fields = split(line, ',');
    if (fields.size() != kColumns) {
        return "has " + std::to_string(fields.size()) + " fields, not " + std::to_string(kColumns);
    }
    AccuracyRow row;
    const auto method = wholeIn(fields[0], 1, kMethodCount);
    if (!method) return std::string("the method is not 1 to 4");
    const auto step = wholeIn(fields[1], 1, PestRun::kMaxSteps);
    if (!step) return "the step is not 1 to " + std::to_string(PestRun::kMaxSteps);
    const auto coverage = numberIn(fields[2], 0, 1);
    if (!coverage) return std::string("the coverage is not a share from 0 to 1");
    const auto median = numberIn(fields[3], 0, kLargestError);
    if (!median) return std::string("the median is not a percentage");
    row.method = static_cast<int>(*method);
    row.step = static_cast<int>(*step);
    row.coverage = *coverage;
    row.medianError = *median;
    // Each share error must be at least the one before, starting from 0, so the errors never fall
    // as the share grows: 3.1 followed by 2.9 fails at share 2.
    double before = 0;
    for (std::size_t k = 0; k < kAccuracyShareCount; ++k) {
        const auto value = numberIn(fields[kFixedColumns + k], before, kLargestError);
        if (!value)
            return "the error of share " + std::to_string(k + 1) +
                   " is no percentage "
                   "at least as large as the one before it";
        row.errorWithin[k] = before = *value;
    }
    return row;
}

// Whether `row` may follow `last` (nothing for the first row): the next step of the same
// method, or step 1 of a later method.
bool followsInOrder(const AccuracyRow* last, const AccuracyRow& row) {
    // The first row must be step 1, and a new method must have a higher number and restart at step
    // 1: methods may be skipped but not repeated, and steps have no gaps. Rows 1/1, 1/2, 3/1 pass;
    // 1/1, 1/3 fails.
    if (!last) return row.step == 1;
    if (row.method == last->method) return row.step == last->step + 1;
    return row.method > last->method && row.step == 1;
}

}  // namespace

double accuracyShare(int index) {
    // Index k stands for the share (k + 1) / denominator.
    return static_cast<double>(index + 1) / kAccuracyShareDenominator;
}

std::optional<int> accuracyShareIndex(double share) {
    // The share must be a whole number of denominator parts within 1e-9, so a share not exact in
    // binary, such as 0.9, still maps to its index; the negated comparison also refuses NaN.
    const double scaled = share * kAccuracyShareDenominator;
    const double whole = std::round(scaled);
    if (!(std::fabs(scaled - whole) < 1e-9) || whole < 1 || whole > kAccuracyShareCount)
        return std::nullopt;
    return static_cast<int>(whole) - 1;
}

const AccuracyRow* AccuracyTable::row(int method, int step) const {
    // Linear search returning the first match, or nullptr when the method or step is absent.
    for (const AccuracyRow& candidate : rows) {
        if (candidate.method == method && candidate.step == step) return &candidate;
    }
    return nullptr;
}

int AccuracyTable::lastStep(int method) const {
    // 0 when the table has no rows for the method.
    int last = 0;
    for (const AccuracyRow& candidate : rows) {
        if (candidate.method == method) last = std::max(last, candidate.step);
    }
    return last;
}

std::string accuracyTableText(const AccuracyTable& table) {
    std::string text = std::string(kTitle) + "\n";
    const auto headerLine = [&text](const char* key, const std::string& value) {
        text.append("# ").append(key).append(",").append(value).append("\n");
    };
    headerLine(kCommandKey, table.command);
    headerLine(kSubjectsKey, std::to_string(table.subjects));
    headerLine(kSeedKey, std::to_string(table.seed));
    headerLine(kRawErrorKey, numberText(table.rawErrorPercent));
    text.append(columnNames()).append("\n");
    for (const AccuracyRow& row : table.rows) {
        text.append(std::to_string(row.method)).append(",").append(std::to_string(row.step));
        text.append(",").append(numberText(row.coverage));
        text.append(",").append(numberText(row.medianError));
        for (double error : row.errorWithin)
            text.append(",").append(numberText(error));
        text.append("\n");
    }
    return text;
}

std::variant<AccuracyTable, std::string> parseAccuracyTable(std::string_view text) {
    std::vector<std::string_view> lines = split(text, '\n');
    // A final newline leaves an empty last part; dropping it lets the text end with or without
    // one.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    constexpr std::size_t kHeaderLines = 6;
    // Six header lines and at most one row per step of each method; longer text is refused before
    // any line is read.
    constexpr std::size_t kMostLines = kHeaderLines + kMethodCount * PestRun::kMaxSteps;
    if (lines.size() > kMostLines) return "more than " + std::to_string(kMostLines) + " lines";
    if (lines.size() < kHeaderLines || lines[0] != kTitle)
        return std::string("line 1: not a Korvanel population accuracy table");
    AccuracyTable table;
    const auto command = headerValue(lines[1], kCommandKey);
    const auto subjects = headerValue(lines[2], kSubjectsKey);
    const auto seed = headerValue(lines[3], kSeedKey);
    const auto rawError = headerValue(lines[4], kRawErrorKey);
    if (!command) return lineProblem(2, "no command line");
    table.command = std::string(*command);
    // A missing header line and a bad value give the same problem; the count must be 1 to 10
    // million.
    const auto subjectCount = subjects ? wholeIn(*subjects, 1, kLargestSubjects) : std::nullopt;
    if (!subjectCount) return lineProblem(3, "no subject count");
    table.subjects = static_cast<int>(*subjectCount);
    std::uint64_t seedValue = 0;
    // from_chars on an empty value leaves ptr at its end, so the emptiness test is needed to
    // refuse it.
    if (!seed ||
        std::from_chars(seed->data(), seed->data() + seed->size(), seedValue).ptr !=
            seed->data() + seed->size() ||
        seed->empty())
        return lineProblem(4, "no seed");
    table.seed = seedValue;
    const auto raw = rawError ? numberIn(*rawError, 0, 100) : std::nullopt;
    if (!raw) return lineProblem(5, "no raw-estimate error");
    table.rawErrorPercent = *raw;
    // The column line must equal what columnNames writes, so a table with another set of share
    // columns is refused.
    if (lines[5] != columnNames()) return lineProblem(6, "the columns are not " + columnNames());
    for (std::size_t i = kHeaderLines; i < lines.size(); ++i) {
        auto parsed = parseRow(lines[i]);
        if (const auto* problem = std::get_if<std::string>(&parsed))
            return lineProblem(i + 1, *problem);
        const AccuracyRow& row = std::get<AccuracyRow>(parsed);
        // Each row is checked against the last accepted row, or against nothing for the first.
        if (!followsInOrder(table.rows.empty() ? nullptr : &table.rows.back(), row))
            return lineProblem(i + 1, "the rows are not method by method, step by step");
        table.rows.push_back(row);
    }
    // A text with the header but no rows is refused.
    if (table.rows.empty()) return std::string("the table has no rows");
    return table;
}

const AccuracyTable& shippedAccuracyTable() {
    // A function-local static, so the bytes are parsed on the first call only and later calls
    // return the same table; a failed parse leaves a table with no rows, so row lookups find
    // nothing.
    static const AccuracyTable table = [] {
        auto parsed = parseAccuracyTable(std::string_view(
            reinterpret_cast<const char*>(kPopulationAccuracyCsv), kPopulationAccuracyCsvSize));
        // The shipped table is checked by the tests; a broken one shows no figures.
        auto* read = std::get_if<AccuracyTable>(&parsed);
        return read ? std::move(*read) : AccuracyTable{};
    }();
    return table;
}

bool isValidTarget(const AccuracyTarget& target) {
    return target.within >= kSmallestTargetWithin && target.within <= kLargestTargetWithin &&
           accuracyShareIndex(target.share).has_value();
}

std::optional<int> stepMeetingTarget(const AccuracyTable& table, int method,
                                     const AccuracyTarget& target) {
    if (!isValidTarget(target)) return std::nullopt;
    // isValidTarget has already checked that the share has an index, so this has a value.
    const auto k = static_cast<std::size_t>(*accuracyShareIndex(target.share));
    std::optional<int> from;
    // from marks the first step of the current stretch of steps within the target, and any step
    // outside resets it, so the result is the step from which every later row stays within.
    // Example errors 6, 4, 5, 3 with target 4.5: set at 2, reset at 3, set at 4, giving 4; a last
    // row outside gives nothing.
    for (const AccuracyRow& row : table.rows) {
        if (row.method != method) continue;
        if (row.errorWithin[k] <= target.within) {
            if (!from) from = row.step;
        } else {
            from.reset();
        }
    }
    return from;
}

std::string shareWords(double share) {
    const std::optional<int> index = accuracyShareIndex(share);
    // A share with no index is written as a plain percentage.
    if (!index) return numberText(share * 100) + " %";
    const int count = *index + 1;
    // Reduces count over the denominator: with a denominator of 10, 5 gives "half", 10 gives "all"
    // and 9 stays "9 of 10".
    const int divisor = std::gcd(count, kAccuracyShareDenominator);
    const int of = count / divisor;
    const int in = kAccuracyShareDenominator / divisor;
    if (of == in) return "all";
    if (of * 2 == in) return "half";
    return std::to_string(of) + " of " + std::to_string(in);
}

std::string targetText(const AccuracyTarget& target) {
    return "\u00b1" + numberText(target.within) + " % in " + shareWords(target.share) + " subjects";
}

std::string errorPercentText(double percent) {
    // Values below 0.1 show as 0.1, so an error never reads as 0; a trailing ".0" is dropped, so
    // 4.0 reads "4".
    std::string text = formatNumber(std::max(percent, 0.1), "#0.0");
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

AccuracyLines accuracyLines(const AccuracyRow& row) {
    // The first line's figure is taken from the 0.9 share's column.
    const auto nine = static_cast<std::size_t>(*accuracyShareIndex(0.9));
    const std::string answers = row.step == 1 ? "answer" : "answers";
    return {"After " + std::to_string(row.step) + " " + answers +
                ": 9 of 10 subjects within \u00b1" + errorPercentText(row.errorWithin[nine]) +
                " %, half within \u00b1" + errorPercentText(row.medianError) + " %",
            "Population figures, not this subject's: the CI held the true MT in " +
                formatNumber(row.coverage * 100, "##0") + " %"};
}

std::string intervalSentence(const AccuracyRow& row, double rawErrorPercent) {
    std::string sentence =
        "The interval (CI) is the estimate scaled by the method's fixed factors for the step "
        "reached; on the simulated population of the statistical MEP model it held the true "
        "threshold in " +
        formatNumber(row.coverage * 100, "##0") + " % of subjects after " +
        std::to_string(row.step) + (row.step == 1 ? " answer" : " answers");
    // Methods 3 and 4 start from a typed motor threshold, so their coverage holds only for a raw
    // estimate near the true threshold, and the sentence says how near.
    if (asksForMotorThreshold(row.method)) {
        sentence += " (for a raw estimate within about \u00b1" + numberText(rawErrorPercent) +
                    " % of the threshold)";
    }
    return sentence + ".";
}

}  // namespace korvanel
