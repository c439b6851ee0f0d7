#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "run/population_accuracy.h"
#include "sim/simulate.h"

namespace korvanel::sim {

// The simulation the shipped accuracy table comes from: every method on the statistical MEP
// model's population, as long as a run can be (51 answers), 25,000 subjects (the field's
// benchmark size), seed 1, raw estimates of methods 3 and 4 with the default spread, no
// operator slips.
SimulateOptions accuracyTableOptions();

// `korvanel-sim accuracy-table` with the arguments that give `options` again.
std::string accuracyTableCommand(const SimulateOptions& options);

// The accuracy table of the chosen methods from the subjects' outcomes (simulateSubjects):
// per method and step the coverage, the median of |error| and |error| at each share of the
// grid, each rounded to 0.0001.
AccuracyTable accuracyTableOf(const SimulateOptions& options,
                              const std::vector<SubjectOutcome>& outcomes);

// The table of a fresh simulation: accuracyTableOf of simulateSubjects.
AccuracyTable simulateAccuracyTable(const SimulateOptions& options);

// What `korvanel-sim plan` prints: for each method of the table, the answers after which
// `target` is met on the population (from then on at every step the table holds) and the
// interval's coverage there; a line saying where the figures come from; and what coverage
// means.
void printPlan(const AccuracyTable& table, const AccuracyTarget& target, const std::string& source,
               std::ostream& out);

}  // namespace korvanel::sim
