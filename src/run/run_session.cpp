/*
 * Holds one run of the procedure. start or startContinued resets the run state and starts it;
 * answer, takeBack, reset and quit then update the history, set outputs and take-back list, and
 * pass each event to the journal. Time comes from the seams' clock and steady-milliseconds
 * functions, which default to local time and the steady clock. A continued run is started with
 * startContinued and its answers given again, and resumeJournal then sets the elapsed time and
 * reopens its file. reportInputs and reportRecord read this state for the report.
 */
#include "run/run_session.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "journal/run_journal.h"
#include "run/readouts.h"

namespace korvanel {

RunStamp plainStamp(const LocalDateTime& at) {
    return {at, journalDateText(at), journalClockText(at)};
}

RunSession::RunSession(RunSessionSeams seams) : seams_(std::move(seams)) {
    if (!seams_.clock) seams_.clock = [] { return plainStamp(localNow()); };
    if (!seams_.steadyMs) {
        // Only differences of this value are used, so its epoch does not matter.
        seams_.steadyMs = [] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
        };
    }
}

std::optional<double> RunSession::start(int method, const ParameterSource& parameters) {
    // A run under way cannot be started again until reset clears underWay_.
    if (underWay_) return std::nullopt;
    const double first = begin(method, parameters, seams_.clock(), details);
    // A journal is begun only when a journal folder seam is given; startContinued never begins
    // one, and resumeJournal reopens the old file instead.
    if (seams_.journalFolder) {
        journal_.begin(
            seams_.journalFolder(),
            journalHeader(method, {parameters_.lower, parameters_.upper}, stamp_.at, runDetails_));
    }
    return first;
}

std::optional<double> RunSession::startContinued(int method, const RunParameters& parameters,
                                                 const RunStamp& stamp,
                                                 const RunDetails& recorded) {
    if (underWay_) return std::nullopt;
    // The source ignores the method and returns the recorded parameters, so the rebuilt run uses
    // the journal's seeds.
    return begin(
        method, [&parameters](int) { return parameters; }, stamp, recorded);
}

void RunSession::resumeJournal(const std::filesystem::path& file, std::int64_t lastAnswerMs) {
    std::int64_t sinceStart = lastAnswerMs;
    const LocalDateTime now = seams_.clock().at;
    // With both offsets known, the wall-clock gap is used when it is larger. For example, a start
    // at 10:00 with now at 10:30 and a last answer at 600000 ms gives sinceStart 1800000, so later
    // answers are timed from the real start.
    if (stamp_.at.utcOffsetMinutes && now.utcOffsetMinutes) {
        sinceStart = std::max(sinceStart, (epochSeconds(now) - epochSeconds(stamp_.at)) * 1000);
    }
    startMs_ = seams_.steadyMs() - sinceStart;
    // The replayed step count is kept for the report's "continued after" entry.
    continuedAfterStep_ = run_.stepnum;
    continuedAt_ = now;
    journal_.resume(file);
}

double RunSession::begin(int method, const ParameterSource& parameters, const RunStamp& stamp,
                         const RunDetails& runDetails) {
    untouched_ = false;
    // Clearing this keeps a fresh start after a continued run from being reported as continued.
    continuedAfterStep_.reset();
    stamp_ = stamp;
    startMs_ = seams_.steadyMs();
    run_.resetStepCount();
    history_.clear();
    setOutputs_.clear();
    takeBacks_.clear();
    lastAnswerMs_ = 0;
    underWay_ = true;

    parameters_ = parameters(method);
    runDetails_ = runDetails;
    return run_.start(parameters_.lower, parameters_.upper, parameters_.spread);
}

KeyMeaning RunSession::meaningOf(int keyCode) const {
    return classifyKey(keyCode, keys);
}

std::optional<StepResult> RunSession::answer(int response, int method) {
    untouched_ = false;
    std::optional<StepResult> step = run_.record(response, method);
    if (!step) return std::nullopt;
    // Clamped at 0 so a steady clock that reads earlier than startMs_ gives no negative time.
    lastAnswerMs_ = std::max<std::int64_t>(0, seams_.steadyMs() - startMs_);
    journal_.append(journalRowOf(*step, lastAnswerMs_));
    history_.insert(0, step->historyLine);
    // The output is truncated to int for the report's list of set outputs.
    setOutputs_.push_back(static_cast<int>(step->recordedOutput));
    return step;
}

std::optional<int> RunSession::takeBack() {
    const std::optional<GivenAnswer> given = lastAnswer();
    if (!given) return std::nullopt;
    // The step number is read before the take-back, so the journal names the step that was
    // withdrawn.
    const int step = run_.stepnum;
    if (!run_.takeBack()) return std::nullopt;
    takeBacks_.push_back({given->step, given->response, given->output});
    if (!setOutputs_.empty()) setOutputs_.pop_back();
    // The history is newest first, one line per answer ended by a lone carriage return.
    const std::size_t lineEnd = history_.find('\r');
    // If no '\r' is found, the whole history is erased.
    history_.erase(0, lineEnd == std::string::npos ? std::string::npos : lineEnd + 1);
    journal_.appendTakeBack(step);
    return step;
}

std::optional<GivenAnswer> RunSession::lastAnswer() const {
    if (!canTakeBack()) return std::nullopt;
    const PestEngine& engine = run_.engine;
    const int latest = engine.nrstimulus;
    return GivenAnswer{run_.stepnum, engine.responseAt(latest), engine.outputAt(latest)};
}

void RunSession::reset() {
    untouched_ = false;
    run_.resetStepCount();
    run_.resetBells();
    history_.clear();
    setOutputs_.clear();
    takeBacks_.clear();
    // Clearing underWay_ lets start run again; the journal gets a reset end line.
    underWay_ = false;
    journal_.end(seams_.clock().at, JournalEndReason::reset);
}

void RunSession::quit() {
    journal_.end(seams_.clock().at, JournalEndReason::quit);
}

ReportInputs RunSession::reportInputs(int method, std::string historyHeading,
                                      const std::array<int, 3>& guidePercentages) const {
    ReportResult result;
    const int n = run_.stepnum;
    result.answers = n;
    result.stage = progressStage(method, n);
    // Estimates exist only from kFirstEstimateStep on; before that the result holds only the count
    // and the stage.
    if (n >= PestRun::kFirstEstimateStep) {
        const auto at = static_cast<std::size_t>(n);
        const double estimate = run_.estimate[at];
        result.mtEstimate = mtEstimateText(estimate);
        result.confidence = confidenceText({run_.lciarray[at], run_.uciarray[at]});
        for (const int percent : guidePercentages) {
            const GuideRowText guide = guideRowText(percent, estimate, n, run_.tables);
            result.guides.push_back({percent, guide.value, guide.interval,
                                     nextOutputText((percent / 100.0) * estimate)});
        }
    }
    return {.mydate = stamp_.mydate,
            .mytime = stamp_.mytime,
            .method = method,
            .historyHeading = std::move(historyHeading),
            .history = history_,
            .details = runDetails_,
            .result = std::move(result),
            .continuedAfterStep = continuedAfterStep_,
            .record = reportRecord(method)};
}

ReportRecord RunSession::reportRecord(int method) const {
    ReportRecord record;
    record.program = std::string(kJournalProgramName) + " " + KORVANEL_VERSION;
    if (!journal_.path().empty()) record.journalFileName = journal_.path().filename().string();
    if (!stamp_.mydate.empty() || !stamp_.mytime.empty())
        record.started = journalStartedText(stamp_.at);
    if (run_.stepnum > 0)
        record.lastAnswer = journalStartedText(laterBy(stamp_.at, lastAnswerMs_ / 1000));
    record.takeBacks = takeBacks_;
    if (continuedAfterStep_) {
        record.continuedAt = journalStartedText(continuedAt_);
        record.continuedAfterStep = *continuedAfterStep_;
    }
    record.setOutputs = setOutputs_;
    const AccuracyTable& table = shippedAccuracyTable();
    // Accuracy is filled in only when the table has a row for this method and step count.
    if (const AccuracyRow* row = table.row(method, run_.stepnum)) record.accuracy = *row;
    record.rawErrorPercent = table.rawErrorPercent;
    return record;
}

}  // namespace korvanel
