#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "journal/run_details.h"
#include "journal/run_journal.h"
#include "run/pest_run.h"
#include "run/report_inputs.h"
#include "run/response_keys.h"

namespace korvanel {

// START's reading of the clock: the moment for the journal, and the date and time in the forms
// the report shows them (the platform's long forms in the program).
struct RunStamp {
    LocalDateTime at;
    std::string mydate;
    std::string mytime;
};

// A stamp with plain forms, "2026-12-13" and "14:30:05", for runs without a window.
RunStamp plainStamp(const LocalDateTime& at);

// One answer of the run as the trial log holds it.
struct GivenAnswer {
    int step = 0;
    int response = 0;   // 1 success (MEP), 0 failure
    double output = 0;  // the output it was given at, as the log stores it (whole number)
};

// What a run starts from: the seed outputs of the trial log and the spread of the model.
struct RunParameters {
    double lower = 0;
    double upper = 0;
    double spread = kRunSpread;
};

// What a session takes from its surroundings.
struct RunSessionSeams {
    // Where START puts the run's journal, asked at every START. None: no journal is kept (the
    // simulator's replays). An empty path: there is no folder for journals, and the journal
    // says so once.
    std::function<std::filesystem::path()> journalFolder;
    // START's one reading of the clock, and the moment of a journal's end lines. Empty:
    // localNow() with plain forms.
    std::function<RunStamp()> clock;
    // Milliseconds on a clock that never jumps (the wall clock may), for the time of each
    // answer after START. Empty: the system's steady clock.
    std::function<std::int64_t()> steadyMs;
};

// One run of the program, apart from any window: whether a run is under way, the run procedure
// (PestRun), the response keys, the subject and session details, the journal, START's date and
// time and the history of the answers. The main window shows a session and forwards its buttons and
// keys to it; the simulator's replay and the continuation of an interrupted run drive one directly.
//
// A session is ready (at first, and after Reset) or under way (from START to Reset). START
// begins a run only when ready. Answers are taken in both states, as the procedure has it:
// before the first START and after Reset they extend the trial log as it stands, counting
// from step 1 again, and go on into the journal of the last run.
class RunSession {
public:
    // Gives the run's parameters for `method` (0 for none) once the run is under way; the
    // main window asks the motor-threshold dialog here for methods 3 and 4.
    using ParameterSource = std::function<RunParameters(int method)>;

    explicit RunSession(RunSessionSeams seams = {});

    bool isReady() const { return !underWay_; }
    bool isUnderWay() const { return underWay_; }
    // Nothing has been started or answered yet: the session is as the program opened it.
    bool isUntouched() const { return untouched_; }

    // The keys that answer; they may change at any time (the preferences are read during a
    // run too), and every answer is read with the keys of its moment.
    ResponseKeys keys;
    // The subject and session details the next START takes for its run; a run's own never
    // change midway (runDetails).
    RunDetails details;

    // START in `method`: reads the clock once, clears the step count and the history, and is
    // under way before `parameters` is asked, so that whatever runs meanwhile (a dialog, the
    // preferences read behind it) sees the run under way. Then seeds the trial log, estimates,
    // takes the details as the run's and begins its journal (which ends the previous run's).
    // Returns the first output to try; nothing, and no change at all, when a run is already
    // under way.
    std::optional<double> start(int method, const ParameterSource& parameters);

    // START of an interrupted run that is being continued (run_continuation.h): as start, with
    // the parameters, date, time and details its journal recorded, and without a new journal.
    // The answers given again after it are written nowhere; resumeJournal then reopens the
    // run's own journal for the answers to come.
    std::optional<double> startContinued(int method, const RunParameters& parameters,
                                         const RunStamp& stamp, const RunDetails& details);
    // The answers to come go on into `file`, the interrupted run's journal, cut back to its
    // last complete line. Their times count on from the run's recorded START: by the wall
    // clock when the start's UTC offset is known, and never before `lastAnswerMs`, the time of
    // the last answer recorded.
    void resumeJournal(const std::filesystem::path& file, std::int64_t lastAnswerMs = 0);
    // The answers a continued run had taken back before it was interrupted, as its journal
    // recorded them, for its report.
    void restoreTakeBacks(const std::vector<ReportTakeBack>& takenBack) { takeBacks_ = takenBack; }

    // What a released key means with the keys of now.
    KeyMeaning meaningOf(int keyCode) const;
    // Whether the run can hold one more answer.
    bool hasRoomForStep() const { return run_.hasRoomForStep(); }
    // One answer, 1 success (MEP) or 0 failure, read with `method`'s tables and stages (the
    // method selected now): recorded at the output on display, estimated, put in front of the
    // history and written to the journal before this returns. Nothing when the run is full.
    std::optional<StepResult> answer(int response, int method);

    // Whether takeBack would take an answer back: a run is under way and has an answer.
    bool canTakeBack() const { return underWay_ && run_.stepnum > 0; }
    // The run's latest answer is taken back: the run goes on as if it had never been given
    // (trial log, estimate, history; the bells already rung stay rung) and the journal records
    // the take-back on a line of its own. Gives the step taken back; nothing, and no change,
    // when canTakeBack is false. Any number in a row, down to the first answer.
    std::optional<int> takeBack();
    // The answer takeBack would take back; nothing when canTakeBack is false.
    std::optional<GivenAnswer> lastAnswer() const;

    // Reset: ready again; the step count, the history and the bells are cleared, and the
    // journal says the run ended. The trial log, the estimates and the journal stay for the
    // answers that may still come.
    void reset();
    // The program ends: the journal says the run ended (once the answers still waiting have
    // been given).
    void quit();

    // The journal's message for the operator, once per run (see RunJournal).
    std::optional<std::string> takeJournalFailureMessage() { return journal_.takeFailureMessage(); }
    // After quit: what the operator is told when the journal still lacks answers that could
    // not be written (the file, the reason and how many).
    std::optional<std::string> journalMissingMessage() const { return journal_.missingMessage(); }

    // The report of this run as "Print/Save" builds it, with the method selected now, the
    // field above the history and the percentages of the three guide rows chosen now.
    ReportInputs reportInputs(int method, std::string historyHeading,
                              const std::array<int, 3>& guidePercentages = {80, 100, 120}) const;
    // The step at which this run had stopped when it was continued from its journal; nothing
    // for a run started by START.
    std::optional<int> continuedAfterStep() const { return continuedAfterStep_; }

    const PestRun& run() const { return run_; }
    // What the current (or last) run started from.
    const RunParameters& parameters() const { return parameters_; }
    const RunJournal& journal() const { return journal_; }
    // The details of the current (or last) run, taken by START; empty before the first.
    const RunDetails& runDetails() const { return runDetails_; }
    // START's date and time (empty before the first START) and the history of the answers,
    // newest first, each line ended by a lone carriage return, as the main window shows it.
    const std::string& mydate() const { return stamp_.mydate; }
    const std::string& mytime() const { return stamp_.mytime; }
    const std::string& history() const { return history_; }

private:
    // START's part for both kinds of start: under way, stamped, cleared, seeded and estimated.
    double begin(int method, const ParameterSource& parameters, const RunStamp& stamp,
                 const RunDetails& details);

    RunSessionSeams seams_;
    bool underWay_ = false;
    bool untouched_ = true;
    PestRun run_;
    RunJournal journal_;
    RunStamp stamp_;
    RunParameters parameters_;
    RunDetails runDetails_;
    std::string history_;
    std::int64_t startMs_ = 0;  // START on the steady clock
    std::optional<int> continuedAfterStep_;
    LocalDateTime continuedAt_;
    // For the report: the latest answer's time after START, the whole output set at each step
    // and the answers taken back, since START.
    std::int64_t lastAnswerMs_ = 0;
    std::vector<int> setOutputs_;
    std::vector<ReportTakeBack> takeBacks_;
    ReportRecord reportRecord(int method) const;
};

}  // namespace korvanel
