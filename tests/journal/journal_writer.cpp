// korvanel-journal-writer FOLDER: writes a fixed set of runs into FOLDER with the program's own
// journal writer, the same on every system (fixed start times, answers and details). The
// Windows and the Linux build each write the set, and each build's korvanel-runs must read
// the other's journals as its own (tests/windows).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/methods.h"
#include "journal/run_details.h"
#include "journal/run_journal.h"
#include "run/pest_run.h"

namespace {

using korvanel::JournalEndReason;
using korvanel::LocalDateTime;

// One run: its answers are '1' success, '0' failure and 't' the latest answer taken back.
struct WrittenRun {
    int method;
    std::optional<double> motorThreshold;  // methods 3 and 4
    std::string_view subject;
    std::string_view muscleState;
    std::string_view notes;
    LocalDateTime started;
    std::string_view answers;
    std::optional<JournalEndReason> ended;  // none: interrupted
};

const WrittenRun kRuns[] = {
    {.method = 2,
     .motorThreshold = std::nullopt,
     .subject = "S014",
     .muscleState = "rest",
     .notes = "",
     .started = {2026, 12, 13, 14, 30, 5, 60},
     .answers = "0101101101",
     .ended = JournalEndReason::reset},
    // Started in the same second as the one before: the name takes "_2".
    {.method = 1,
     .motorThreshold = std::nullopt,
     .subject = "S014",
     .muscleState = "active",
     .notes = "",
     .started = {2026, 12, 13, 14, 30, 5, 60},
     .answers = "110t0110010",
     .ended = JournalEndReason::quit},
    // A subject identifier beyond ASCII names the file the same on both systems.
    {.method = 3,
     .motorThreshold = 45,
     .subject = "Łukasz_測試",
     .muscleState = "",
     .notes = "coil \"B\", moved once\nretest, next week",
     .started = {2027, 3, 4, 9, 10, 0, -300},
     .answers = "01100101011",
     .ended = JournalEndReason::start},
    // No subject; cut short (no end line).
    {.method = 4,
     .motorThreshold = 60,
     .subject = "",
     .muscleState = "",
     .notes = "",
     .started = {2027, 1, 2, 23, 59, 59, 0},
     .answers = "1001",
     .ended = std::nullopt},
};

korvanel::RunDetails detailsOf(const WrittenRun& written) {
    korvanel::RunDetails details;
    details.subject = written.subject;
    details.session = "1";
    details.muscle = "FDI";
    details.muscleState = written.muscleState;
    details.criterion = "MEP ≥ 50 µV peak-to-peak";
    details.notes = written.notes;
    return details;
}

void write(const std::filesystem::path& folder, const WrittenRun& written) {
    const korvanel::SeedRange seeds = korvanel::fixedSeedRange(written.method)
                                          .value_or(korvanel::seedsFromMotorThreshold(
                                              written.method, written.motorThreshold.value_or(50)));
    korvanel::PestRun run;
    run.start(seeds.lower, seeds.upper, korvanel::kRunSpread);
    korvanel::RunJournal journal;
    journal.begin(folder, korvanel::journalHeader(written.method, seeds, written.started,
                                                  detailsOf(written)));
    std::int64_t elapsedMs = 0;
    for (const char answer : written.answers) {
        elapsedMs += 1750;
        if (answer == 't') {
            const int step = run.stepnum;  // as the run session names a take-back
            if (run.takeBack()) journal.appendTakeBack(step);
        } else {
            journal.append(
                journalRowOf(*run.record(answer == '1' ? 1 : 0, written.method), elapsedMs));
        }
    }
    if (written.ended) {
        LocalDateTime end = written.started;
        end.minute = (end.minute + 7) % 60;
        journal.end(end, *written.ended);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    for (const WrittenRun& run : kRuns)
        write(folder, run);
    return 0;
}
