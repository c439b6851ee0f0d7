/*
 * Replays one run through a RunSession and prints what it showed, and turns a read journal into
 * the options a replay takes. replay picks the seed outputs, starts the session, feeds it the
 * answers one by one and then takes its history; the session has to be started before any answer.
 * replayOptionsOf takes the method, seeds and answers of the journal's first segment, and
 * printReplay writes the steps and then the history list.
 */
#include "sim/replay.h"

#include "format/number_text.h"
#include "report/report_text.h"
#include "run/progress_cue.h"
#include "run/readouts.h"
#include "run/run_session.h"

namespace korvanel::sim {
namespace {

std::string withoutCarriageReturn(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string rgbText(const Rgb& colour) {
    return std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " +
           std::to_string(colour.blue);
}

}  // namespace

ReplayedRun replay(const ReplayOptions& options) {
    ReplayedRun replayed;
    replayed.method = options.method;
    // Seeds are chosen in this order: those given, the method's fixed range, the cancelled range,
    // and last those derived from the motor threshold, with 0 if none is given.
    if (options.seeds) {
        replayed.seeds = *options.seeds;
    } else if (const auto fixed = fixedSeedRange(options.method)) {
        replayed.seeds = *fixed;
    } else if (options.cancel) {
        replayed.seeds = cancelledSeedRange();
    } else {
        replayed.seeds =
            seedsFromMotorThreshold(options.method, options.motorThreshold.value_or(0));
    }
    // Replays write no journal.
    RunSession session;
    const SeedRange seeds = replayed.seeds;
    // The lambda ignores its int argument and always returns the chosen seeds with kRunSpread.
    // seeds is captured by value, so the lambda does not refer to replayed.
    replayed.firstOutput = *session.start(options.method, [seeds](int) {
        return RunParameters{seeds.lower, seeds.upper, kRunSpread};
    });
    for (int answer : options.answers) {
        std::optional<StepResult> step = session.answer(answer, options.method);
        // Answers after that point are dropped, so steps can be fewer than the answers given.
        if (!step) break;  // the run is full
        replayed.steps.push_back(std::move(*step));
    }
    replayed.history = session.history();
    return replayed;
}

std::optional<ReplayOptions> replayOptionsOf(const Journal& journal, std::string& why) {
    if (journal.isDamaged()) {
        const JournalDamage& first = journal.damage.front();
        // Only the first damage is reported, with its line and reason.
        why = "the journal is damaged: line " + std::to_string(first.line) + ": " + first.reason;
        return std::nullopt;
    }
    const JournalHeader& header = journal.header;
    // Methods are numbered 1 to kMethodCount; 0 or any number outside that range counts as no
    // method.
    if (header.method < 1 || header.method > kMethodCount) {
        why = "the journal's run has no method";
        return std::nullopt;
    }
    ReplayOptions options;
    options.method = header.method;
    options.seeds = header.seeds;
    // The run from START; answers after a Reset belong to no run of their own.
    if (!journal.segments.empty()) {
        // Only the first segment's rows are used. With no segments, answers stay empty and the
        // check below refuses the journal.
        for (const JournalRow& row : journal.segments.front().rows)
            options.answers.push_back(row.response);
    }
    if (options.answers.empty()) {
        why = "the journal holds no answer";
        return std::nullopt;
    }
    return options;
}

void printReplay(const ReplayedRun& run, std::ostream& out) {
    out << "Method " << run.method << ": " << methodCaption(run.method) << "\n";
    out << "Seeds: no MEP at " << numberText(run.seeds.lower) << ", MEP at "
        << numberText(run.seeds.upper) << "; spread " << numberText(kRunSpread) << "\n";
    out << "START\n";
    out << "  " << kNextOutputCaption << " " << nextOutputText(run.firstOutput) << "\n";
    for (const StepResult& step : run.steps) {
        // A response of 1 is printed as MEP, and any other value as no MEP.
        out << "Step " << step.step << ": " << (step.response == 1 ? "MEP" : "no MEP") << " at "
            << numberText(step.recordedOutput) << "\n";
        out << "  Estimate (graph): " << numberText(step.estimate) << "\n";
        out << "  " << kNextOutputCaptionAfterResponse << step.nextOutput << "\n";
        out << "  History: " << withoutCarriageReturn(step.historyLine) << "\n";
        if (step.mtEstimate) out << "  " << *step.mtEstimate << "\n";
        if (step.confidence) out << "  " << *step.confidence << "\n";
        // bellsToRing holds one flag per stage from stage 1 on, so index s stands for stage s + 1.
        for (std::size_t s = 0; s < step.cue.bellsToRing.size(); ++s) {
            if (!step.cue.bellsToRing[s]) continue;
            const int stage = static_cast<int>(s) + 1;
            out << "  Bell: stage " << stage << " reached; readouts in colour "
                << rgbText(stageColour(stage)) << "\n";
        }
    }
    out << "\n" << kReportHistoryHeading << "\n\n";
    std::string line;
    // Each CR ends one line of the history, so each history line is printed on its own output
    // line, newest first.
    for (char c : run.history) {
        if (c == '\r') {
            out << line << "\n";
            line.clear();
        } else {
            line += c;
        }
    }
}

}  // namespace korvanel::sim
