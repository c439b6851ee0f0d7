#pragma once

// How accurate each method is, answer by answer, on the field's benchmark population (the
// statistical model of motor-evoked potentials): what the operator is shown beside a run, what
// an accuracy target is checked against, and what `korvanel-sim plan` prints.
//
// The figures are a table that `korvanel-sim accuracy-table` makes from a simulation (the same
// seed gives the same table) and that ships with the program, compiled in from
// population_accuracy.csv. For each method and step (the state after that many answers) it
// holds, over the population's subjects:
//   - coverage: the share whose interval shown at that step contained the true threshold;
//   - the median of |error| (the middle value, the mean of the two middle ones for an even
//     count), error = (estimate - true threshold) / true threshold in %;
//   - the |error| within which a share of the subjects lie, for the shares 0.05, 0.10, ...,
//     1.00: the value at rank ceil(share * N) of the sorted |errors| (nearest rank), so that at
//     least that share of the subjects lie within it.
// Methods 3 and 4 start from a raw estimate drawn around the true threshold with the
// simulator's default spread (the table's header says which).
//
// These are population figures: they say how close the estimate typically is after so many
// answers, not how close it is for the subject at hand.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvanel {

// The shares of the table, 0.05 to 1.00 in steps of 0.05.
inline constexpr int kAccuracyShareCount = 20;
inline constexpr int kAccuracyShareDenominator = 20;
// Share number k (0-based): (k + 1) / 20.
double accuracyShare(int index);
// The index of `share` on the table's grid; nothing for a share off the grid.
std::optional<int> accuracyShareIndex(double share);

struct AccuracyRow {
    int method = 0;
    int step = 0;  // answers given
    double coverage = 0;
    double medianError = 0;  // % of the true threshold
    // |error| at rank ceil(share * N), for each share of the grid.
    std::array<double, kAccuracyShareCount> errorWithin{};

    bool operator==(const AccuracyRow&) const = default;
};

struct AccuracyTable {
    std::string command;            // the command that makes the table again
    int subjects = 0;               // how many subjects it was computed on
    std::uint64_t seed = 0;         // the simulation's seed
    double rawErrorPercent = 0;     // methods 3 and 4: SD of the raw estimate, % of the threshold
    std::vector<AccuracyRow> rows;  // method by method, steps 1, 2, ... in order

    // The row of `method` after `step` answers; nothing when the table has none.
    const AccuracyRow* row(int method, int step) const;
    // The last step the table holds for `method` (0 for none).
    int lastStep(int method) const;

    bool operator==(const AccuracyTable&) const = default;
};

// The table's text: a few "# key,value" lines, the column names, then one row per method and
// step, numbers in their shortest exact form.
std::string accuracyTableText(const AccuracyTable& table);
// Reads such a text. Everything is checked (the header, the columns, every number's range,
// the order of the rows, the count); a text that fails gives the line and what is wrong.
std::variant<AccuracyTable, std::string> parseAccuracyTable(std::string_view text);

// The table that ships with the program.
const AccuracyTable& shippedAccuracyTable();

// An operator's target: `share` of the population's subjects within ±`within` % of their
// true threshold. The share is one of the table's grid.
struct AccuracyTarget {
    double within = 5;
    double share = 0.9;

    bool operator==(const AccuracyTarget&) const = default;
};
inline constexpr double kSmallestTargetWithin = 0.5;
inline constexpr double kLargestTargetWithin = 50;
// Whether a target can be looked up: `within` in 0.5..50, `share` on the grid.
bool isValidTarget(const AccuracyTarget& target);

// The step from which on `method` meets the target at every step the table holds (so a step at
// which it is met by chance and lost again does not count); nothing when it never does, or the
// target is not valid.
std::optional<int> stepMeetingTarget(const AccuracyTable& table, int method,
                                     const AccuracyTarget& target);

// "9 of 10", "half", "3 of 4", "19 of 20", "all", "1 of 20": a share of the grid in the words
// of a count of subjects.
std::string shareWords(double share);
// "±5 % in 9 of 10 subjects".
std::string targetText(const AccuracyTarget& target);
// A percentage of error as the operator reads it: one decimal, without a trailing ".0"
// ("1.6", "5", "12.3"); at least "0.1".
std::string errorPercentText(double percent);

// The two lines shown beside a run after an answer:
//   "After 14 answers: 9 of 10 subjects within ±4.9 %, half within ±1.6 %"
//   "Population figures, not this subject's: the CI held the true MT in 93 %"
struct AccuracyLines {
    std::string accuracy;
    std::string coverage;
};
AccuracyLines accuracyLines(const AccuracyRow& row);

// What the interval is, and how often it held the true threshold on the population after
// `row.step` answers, in one sentence for the report.
std::string intervalSentence(const AccuracyRow& row, double rawErrorPercent);

}  // namespace korvanel
