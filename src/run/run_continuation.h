#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "run/run_session.h"

namespace korvanel {

// Continuing a run that the program did not end (a crash, a power cut, a killed program): its
// journal holds every answer, so the run is rebuilt by giving the same answers again, with the
// Resets where they happened, through a fresh run session. The procedure is exact, so every
// rebuilt row must equal the recorded one to the last bit; a journal that disagrees, or that
// is damaged before its last complete row, is not continued. A last line cut short by the crash
// is left out (the file is cut back to its last complete line before the next answer is
// appended).

// A journal is offered for continuing when its run started at most this long ago.
inline constexpr int kContinueWithinHours = 24;

// A journal that may be offered: its run was started by this program's journal format (2 or
// later: format 1 has no end lines, so it cannot tell an interrupted run from an ended one), it
// has no end line at its end, and it started within kContinueWithinHours of `now` (in UTC when
// the journal and `now` give their UTC offsets, as format 3 and localNow do).
struct InterruptedJournal {
    std::filesystem::path path;
    Journal journal;
};

// The interrupted journals in `folder` that may be offered, the latest start first, leaving out
// the files in `passedOver` (declined or refused before) and the journals a writer holds
// locked (a run under way in another Korvanel).
std::vector<InterruptedJournal> interruptedJournals(
    const std::filesystem::path& folder, const LocalDateTime& now,
    const std::vector<std::filesystem::path>& passedOver);

// Why a journal cannot be continued: the line of the file (0 for the file as a whole) and the
// reason.
struct ContinuationRefusal {
    int line = 0;
    std::string reason;
};

// What the operator is told when a journal is refused: the file, the line and why.
std::string continuationRefusalMessage(const std::filesystem::path& file,
                                       const ContinuationRefusal& refusal);

// What the operator is asked: subject, start time, method and the steps so far, and that a last
// line cut short is left out.
std::string continuationOffer(const InterruptedJournal& found);

// What the window does while a run is rebuilt, to show it as it was shown: the START, every
// step with the method it was answered in (the run's, or after a Reset the one then selected),
// and every Reset. Each may be empty.
struct ContinuationView {
    std::function<void(int method, const RunParameters& parameters, double firstOutput)> started;
    std::function<void(const StepResult& step, int method)> answered;
    std::function<void()> reset;
};

// Rebuilds the run of `journal` (read from `file`) in `session`, which must not have been used
// yet, starting it as the journal's header says with `stamp` (the recorded start in the
// session's forms) and the recorded details. The rows are checked first, on a session of their
// own: on a refusal nothing has changed and nothing was shown. Otherwise the answers are given
// again through `session`, each shown through `view`, and the journal file is reopened for the
// answers to come.
std::optional<ContinuationRefusal> continueRun(RunSession& session,
                                               const std::filesystem::path& file,
                                               const Journal& journal, const RunStamp& stamp,
                                               const ContinuationView& view = {});

}  // namespace korvanel
