#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "journal/journal_reader.h"
#include "run/pest_run.h"
#include "sim/command_line.h"

namespace korvanel::sim {

// One run replayed through the run procedure, with everything the main window showed.
struct ReplayedRun {
    int method = 0;
    SeedRange seeds;
    double firstOutput = 0;         // the estimate START showed, unrounded
    std::vector<StepResult> steps;  // one per answer
    std::string history;            // the history list: newest line first, each ended by CR
};

ReplayedRun replay(const ReplayOptions& options);

// The run a journal holds, as replay takes it: its method, its seed outputs and the answers of
// the run from START that stand (an answer taken back is left out, as every reader of journals
// leaves it out). A journal with damage, without a method or without an answer is not
// replayed: nothing, and the reason in `why`.
std::optional<ReplayOptions> replayOptionsOf(const Journal& journal, std::string& why);

// Step by step what the main window shows (history lines without their carriage return),
// then the history section of the run report, newest line first.
void printReplay(const ReplayedRun& run, std::ostream& out);

}  // namespace korvanel::sim
