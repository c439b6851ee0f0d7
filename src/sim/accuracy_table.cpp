/*
 * Tabulates the simulator's accuracy per method and step, and prints a plan from such a table.
 * accuracyTableOf turns per-subject outcomes (an absolute error and a coverage count per method
 * and step) into rows. Each row holds the covered share, the median absolute error and the error
 * at each accuracy share, all rounded to 0.0001. simulateAccuracyTable simulates and tabulates in
 * one call; printPlan reads a finished table.
 */
#include "sim/accuracy_table.h"

#include <algorithm>
#include <cmath>

#include "engine/methods.h"
#include "format/number_pattern.h"
#include "format/number_text.h"
#include "format/rounding.h"
#include "run/pest_run.h"

namespace korvanel::sim {
namespace {

constexpr int kTableSubjects = 25000;
constexpr double kTablePrecision = 1e4;  // values kept to 0.0001

// Rounds to four decimals: 0.123456 becomes 1234.56, then 1235, then 0.1235.
double kept(double value) {
    return roundHalfAwayFromZero(value * kTablePrecision) / kTablePrecision;
}

// |error| at rank ceil(share * N) of the sorted values, as nearestRankOf takes it.
double atShare(const std::vector<double>& sorted, double share) {
    // Needs a non-empty list. With 4 values and share 0.9 the rank is ceil(3.6) = 4, the largest;
    // share 0 clamps up to rank 1.
    const double rank = std::ceil(share * static_cast<double>(sorted.size()));
    const auto at =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size())) - 1);
    return sorted[at];
}

// "1, without a priori information" and so on: the method's number and its caption, shortened
// to what tells it from the others.
std::string methodLabel(int method) {
    // A number outside 1 to 4 is printed bare.
    switch (method) {
        case 1: return "1, without a priori information";
        case 2: return "2, range 20 % to 80 %";
        case 3: return "3, refinement of a raw estimate";
        case 4: return "4, confirmation of a good estimate";
        default: return std::to_string(method);
    }
}

std::string padRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// The default table options: the MEP model population, 25000 subjects, runs of PestRun::kMaxSteps
// answers and seed 1.
SimulateOptions accuracyTableOptions() {
    SimulateOptions options;
    options.population.shape = Population::Shape::MepModel;
    options.subjects = kTableSubjects;
    options.steps = PestRun::kMaxSteps;
    options.seed = 1;
    return options;
}

std::string accuracyTableCommand(const SimulateOptions& options) {
    std::string command = "korvanel-sim accuracy-table --subjects " +
                          std::to_string(options.subjects) + " --seed " +
                          std::to_string(options.seed);
    // The raw error is named only when it differs from these defaults' value.
    if (options.rawErrorPercent != accuracyTableOptions().rawErrorPercent)
        command += " --raw-error " + numberText(options.rawErrorPercent);
    return command;
}

AccuracyTable accuracyTableOf(const SimulateOptions& options,
                              const std::vector<SubjectOutcome>& outcomes) {
    AccuracyTable table;
    table.command = accuracyTableCommand(options);
    table.subjects = static_cast<int>(outcomes.size());
    table.seed = options.seed;
    table.rawErrorPercent = options.rawErrorPercent;
    // No subjects gives the header fields only, so atShare and medianOf never see an empty list.
    if (outcomes.empty()) return table;
    const std::vector<Series> series = seriesOf(options);
    std::vector<double> errors(outcomes.size());
    for (std::size_t m = 0; m < options.methods.size(); ++m) {
        const int method = options.methods[m];
        for (int step = 1; step <= series[m].steps; ++step) {
            const auto s = static_cast<std::size_t>(step - 1);
            std::size_t covered = 0;
            bool complete = true;
            for (std::size_t i = 0; i < outcomes.size(); ++i) {
                const SubjectOutcome& outcome = outcomes[i];
                // A subject with fewer recorded steps ends this method's rows there, so every row
                // counts all subjects; if one subject has 12 errors, rows stop at step 12.
                if (s >= outcome.errors[m].size()) {
                    complete = false;
                    break;
                }
                errors[i] = std::fabs(outcome.errors[m][s]);
                covered += outcome.covered[m][s];
            }
            if (!complete) break;  // a run that ended early: the table stops before it
            std::sort(errors.begin(), errors.end());
            AccuracyRow row;
            row.method = method;
            row.step = step;
            // covered sums each subject's count for this step: 18000 of 25000 covered gives 0.72.
            row.coverage = kept(static_cast<double>(covered) / static_cast<double>(errors.size()));
            row.medianError = kept(medianOf(errors));
            for (int k = 0; k < kAccuracyShareCount; ++k)
                row.errorWithin[static_cast<std::size_t>(k)] =
                    kept(atShare(errors, accuracyShare(k)));
            // Rows come in options.methods order with steps ascending; the stable sort below
            // orders methods by number and keeps each method's steps in order.
            table.rows.push_back(row);
        }
    }
    // The table lists the methods in order.
    std::stable_sort(
        table.rows.begin(), table.rows.end(),
        [](const AccuracyRow& a, const AccuracyRow& b) { return a.method < b.method; });
    return table;
}

AccuracyTable simulateAccuracyTable(const SimulateOptions& options) {
    SimulateOptions whole = options;
    // The caller's shard fields are cleared to 0 before simulating.
    whole.shardIndex = 0;
    whole.shardCount = 0;
    return accuracyTableOf(whole, simulateSubjects(whole));
}

void printPlan(const AccuracyTable& table, const AccuracyTarget& target, const std::string& source,
               std::ostream& out) {
    out << "korvanel-sim plan: answers until " << shareWords(target.share)
        << " subjects are within \u00b1" << numberText(target.within)
        << " % of their true threshold\n";
    out << source << "\n\n";
    constexpr std::size_t kMethodWidth = 36;
    out << padRight("Method", kMethodWidth) << "  Answers  Coverage there\n";
    // The rows are sorted by method, so collecting each change of method lists every method once.
    std::vector<int> methods;
    for (const AccuracyRow& row : table.rows) {
        if (methods.empty() || methods.back() != row.method) methods.push_back(row.method);
    }
    for (int method : methods) {
        out << padRight(methodLabel(method), kMethodWidth) << "  ";
        const std::optional<int> step = stepMeetingTarget(table, method, target);
        if (!step) {
            // When no step meets the target, the line names the method's last tabulated step
            // instead.
            out << "not within " << table.lastStep(method) << " answers\n";
            continue;
        }
        // The step is right-aligned under "Answers" (7 wide), and the coverage is printed with
        // three decimals under "Coverage there" (14 wide).
        out << padLeft(std::to_string(*step), 7) << "  "
            << padLeft(formatNumber(table.row(method, *step)->coverage, "0.000"), 14) << "\n";
    }
    out << "\nAnswers: the first step from which on the target is met at every later step.\n"
           "Coverage: the share of subjects whose interval (CI) shown at that step holds their "
           "true threshold.\n";
}

}  // namespace korvanel::sim
