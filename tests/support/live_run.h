#pragma once

#include <filesystem>
#include <initializer_list>

#include "engine/methods.h"
#include "journal/run_journal.h"
#include "run/pest_run.h"

namespace korvanel::testing_support {

// A method-2 run under way: its journal begun in `folder` and given `answers` (1 success, 0
// failure) by the program's own journal writer, which holds the journal locked until the run
// ends (RunJournal::end) or `journal` goes.
inline void startLiveRun(RunJournal& journal, const std::filesystem::path& folder,
                         const RunDetails& details, const LocalDateTime& started,
                         std::initializer_list<int> answers) {
    journal.begin(folder, journalHeader(2, {20, 80}, started, details));
    PestRun run;
    run.start(20, 80, kRunSpread);
    int elapsedMs = 0;
    for (const int answer : answers)
        journal.append(journalRowOf(*run.record(answer, 2), elapsedMs += 1500));
}

}  // namespace korvanel::testing_support
