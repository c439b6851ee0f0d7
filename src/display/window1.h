#pragma once

// Window1, the main window: everything an operator touches during a run.
//
// Subsystems that meet here:
//   prefs/   PREFS in the working folder, read into the sliders, method buttons and the keys a
//            second after the window opens (Timer5 -> loadprefs) and once the preferences
//            dialog Window2 (with its key capture Window3) that "Prefs" opens has closed.
//   report/  "Print/Save": runReport builds `myoutput` from the session's report inputs
//            (mydate, mytime, the run's details, the history) and the selected method; the
//            output window Window4 (report_window/) shows, prints and saves it.
//   run/     RunSession `session`: the run apart from the window. It knows whether a run is
//            under way (START enabled or not, the preferences leaving the method alone), owns
//            the response keys (ResponseKeys/classifyKey: what a released key means), START's
//            date and time, the history, the RunJournal (journal/: every answer on disk at
//            once) and PestRun: the trial log with its engine (engine/) and the guide tables,
//            START's engine part and the step computation of one response, which returns every
//            number and text the readouts show (StepResult).
//   input/   the operator's input on Qt: Window5, the motor threshold that seeds methods 3
//            and 4; KeyReleasePacer (the half-second pause after every key release); the
//            method buttons read and set; the character code of a key event; and
//            ResponseKeyboard, which keeps the keyboard for the responses: in this window,
//            in its companions during a run (the run browser, the output window), and kept
//            visibly by any other window open beside the run.
//   sound/   CuePlayer: the click and the bells, played through the sound output module,
//            which is loaded once the window has been painted (the first cue waits for it).
//   display/ this window: its controls, the readouts (updatescreen, updateguides), the graph
//            canvas Canvas1 showing the picture buffer p (drawn by graph/: drawRunGraph, the
//            splash buffer).
//   details/ File > "Subject and Session…" (FileDetails_Action): the session's `details` for
//            the next START, kept in Korvanel's settings file, editable between runs and
//            read-only during one. START takes them as the run's details, which head the
//            journal and make a block of the report.
//   browser/ File > "Runs…" (FileRuns_Action): the run browser over the journal folder
//            (read by records/), which shows past runs as this window showed them, its guide
//            rows at the percentages chosen here.
//   run/population_accuracy: the shipped table of each method's accuracy on the field's
//            population (made by korvanel-sim accuracy-table): after each answer the
//            AccuracyLine, and the TargetCue of the operator's target (prefs/accuracy_target,
//            Run > Accuracy Target…, kept in the settings file).
//   settings/ Korvanel's settings file: the details, and the interrupted runs passed over.
//   ui/      what every window shares: MenuBar1 (File > Subject and Session…, Runs…, Quit; the
//            Edit commands; Run > Reset, Print/Save, Prefs by keyboard), the single-instance
//            accessor, the fixed-geometry placing, the accessible texts (readouts named by what
//            they are and their value) and the bundled resources (splash picture, click and bell
//            clips).
//   app/     above all of these: the application object and the start-up that opens this
//            window. Nothing includes it.
//
// How a key release flows:
//   ResponseKeyboard (press reached this window; released; once)
//     -> KeyReleasePacer: handled at once, or queued until the pause of the key before it has
//        run out (the event loop goes on meanwhile, so the readouts are painted at once)
//     -> Event_KeyUp(code) -> session.meaningOf -> room for a step? -> click (Slider3's volume)
//     -> session.answer -> PestRun::record: step count, trial, new estimate, interval from
//        the method's tables, per-step arrays, texts -> history -> RunJournal::append (on
//        disk before going on)
//     -> updategraph(n) (graph from step 4 on) -> MT estimate and interval labels
//     -> progress cue (bells at Slider2's volume, colours) -> updatescreen (large display,
//        history) -> updateguides (guide rows) -> showAccuracy (the population's accuracy at
//        this step, the target's cue) -> the pacer's pause.
//   START: PushButton1_Action -> on a new day, details last confirmed earlier are asked about
//     once (kept, changed, or START cancelled) -> resetvariables (splash buffer) -> methods locked
//     -> key line
//     -> START disabled -> session.start: date and time, under way -> seeds through the
//     hidden fields (Window5 for methods 3 and 4) -> PestRun::start -> the details become
//     the run's -> RunJournal::begin (which ends the previous run's file) -> first output in
//     the large display.
//   Reset: PushButton3_Action -> session.reset (ready, bells cleared, an end line in the
//     journal) -> resetvariables -> the readouts of a new run -> START and the methods
//     enabled. Answers after Reset still go on into the run's journal.
//   Take back: EditTakeBack_Action -> in turn behind the answers waiting -> the step and its
//     answer confirmed (Return takes back, Escape keeps) -> session.takeBack (trial log,
//     estimate, history; a take-back line in the journal) -> the readouts, colours and graph
//     kept from before that step shown again (the bells stay rung).
//   Start-up: the window is shown and painted first; then finishStartUp reads the details
//     from the settings file and loads the cues into the sound output (a sound output that
//     cannot be loaded is told about once, when Timer5 fires). Timer5 -> loadprefs
//     -> offerToContinue: the latest journal of the last day
//     without an end line (interruptedJournals), unless passed over before -> asked ->
//     continueRun (run/run_continuation.h) checks its rows on a session of its own, then gives
//     its answers again through `session` while the window shows each as it did (showStart,
//     showStep without bells, showReset) -> its journal reopened for the answers to come.
//     Declined or refused journals are passed over for good (settings/passed_over_journals.h).
//   A button clicked (or Return for START) while answers wait runs behind them, in turn.
//   Quit (the button, File > Quit, Ctrl+Q) ends the event loop at once; the answers still
//   waiting are then recorded, without pauses or sounds, and session.quit ends the run's
//   journal with an end line before the program ends.

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/methods.h"
#include "input/key_release_pacer.h"
#include "run/details_confirmation.h"
#include "run/population_accuracy.h"
#include "run/run_session.h"
#include "sound/cue_player.h"
#include "sound/sound_output.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace korvanel {

class Canvas;
struct InterruptedJournal;
struct MainWindowPrefsTargets;
class RunBrowser;
class RunListCache;
class ResponseKeyboard;
class TextArea;
class Window4;

// What the window takes from the platform, and tests replace: the key-release pause, the
// loader of the sound clips and the folder of the run journals.
struct Window1Seams {
    double pauseTicks = KeyReleasePacer::kPauseTicks;
    SoundClipLoader clips = loadResourceClip;
    // Why the clips above stay silent, for the operator to read once; nothing when they play
    // (or the machine has no audio output). Empty: never anything to tell.
    std::function<std::optional<QString>()> soundProblem = programSoundProblem;
    // Empty: the user's journal folder from the environment (platform/user_folders.h,
    // userJournalFolder).
    std::filesystem::path journalFolder;
    // Empty: Korvanel's settings file in the platform's per-user configuration folder.
    std::filesystem::path settingsFile;
    // The clock that tells START which day it is (whether the details were confirmed today).
    // Empty: the local time.
    std::function<LocalDateTime()> now;
};

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window with its menu bar and controls, fills the popups and runs Event_Open.
    explicit Window1(QWidget* parent = nullptr);
    // The same with other seams. The program builds its window with the constructor above
    // (the platform's seams); tests use this one for a shorter pause, clips that record and a
    // journal folder of their own.
    explicit Window1(const Window1Seams& seams, QWidget* parent = nullptr);
    ~Window1() override;

    // The controls, in creation order; each one's object name is its member name.
    QPushButton* PushButton1 = nullptr;  // "START"
    Canvas* Canvas1 = nullptr;           // the run graph
    TextArea* EditField2 = nullptr;      // the history, newest line first
    QLabel* StaticText4 = nullptr;       // the next output to try, in large digits
    QLabel* StaticText5 = nullptr;       // its heading
    QLabel* StaticText6 = nullptr;       // the success and failure keys
    QPushButton* PushButton2 = nullptr;  // "Quit"
    QLineEdit* EditField5 = nullptr;     // never written; heads the report's history
    QComboBox* PopupMenu1 = nullptr;     // percentage of guide row 1
    QComboBox* PopupMenu2 = nullptr;     // ... row 2
    QComboBox* PopupMenu3 = nullptr;     // ... row 3
    QLabel* StaticText7 = nullptr;       // value of guide row 1
    QLabel* StaticText8 = nullptr;
    QLabel* StaticText9 = nullptr;
    QLineEdit* EditField8 = nullptr;   // hidden: lower end of the start range
    QLineEdit* EditField9 = nullptr;   // hidden: spread
    QLineEdit* EditField10 = nullptr;  // hidden: upper end of the start range
    QLabel* StaticText1 = nullptr;     // MT estimate
    QLabel* StaticText2 = nullptr;     // its confidence interval
    QTimer* Timer5 = nullptr;          // one second after opening: the preferences
    QLabel* StaticText3 = nullptr;     // interval of guide row 1
    QLabel* StaticText23 = nullptr;
    QLabel* StaticText24 = nullptr;
    QPushButton* PushButton6 = nullptr;  // "Prefs"
    QPushButton* PushButton3 = nullptr;  // "Reset"
    QPushButton* PushButton4 = nullptr;  // "Print/Save"
    QSlider* Slider3 = nullptr;          // click volume
    QLabel* StaticText12 = nullptr;
    QSlider* Slider2 = nullptr;  // bell volume
    QLabel* StaticText11 = nullptr;
    QSlider* Slider1 = nullptr;  // voice volume (disabled)
    QLabel* StaticText10 = nullptr;
    QRadioButton* RadioButton4 = nullptr;  // method 4
    QRadioButton* RadioButton3 = nullptr;  // method 3
    QRadioButton* RadioButton2 = nullptr;  // method 2
    QRadioButton* RadioButton1 = nullptr;  // method 1
    QLabel* StaticText20 = nullptr;        // "Method"

    // Added where no control of the layout is: whose run it is, at the top right of the
    // content, above "Method" (x 400..830, y 2..27).
    QLabel* WhoseRunLine = nullptr;
    // How close the estimate typically is on the field's population after the answers given
    // so far, for the run's method, from the fourth answer on; and how often the interval held
    // the true threshold there (run/population_accuracy.h). Above the guide rows, right of the
    // Prefs button (x 405..830, y 262..290).
    QLabel* AccuracyLine = nullptr;
    // The operator's accuracy target (Run > Accuracy Target…): at which answer the method meets
    // it on the population, and once that answer is reached, a blue cue, shown once per run
    // (no sound, no stage colour: it cannot be taken for a stage bell). Left of the next-output
    // display (x 400..545, y 458..608).
    QLabel* TargetCue = nullptr;
    // The controls added to the layout, each where no control of the layout is drawn.
    QList<QWidget*> addedControls() const;

    // What the window holds, to be read; it changes only through the window's own handlers.
    // The run: ready or under way, its keys, details, procedure, journal, date and time and
    // history.
    const RunSession& runSession() const { return session; }
    // The seed outputs of methods 3 and 4 that Window5 last gave (pass1, pass2).
    SeedRange motorThresholdSeeds() const { return {pass1, pass2}; }
    // The last report "Print/Save" built.
    const QString& lastReport() const { return myoutput; }
    // The picture buffer the canvas shows over its backdrop.
    const QImage& pictureBuffer() const { return p; }

    // Event handlers.
    void Event_Open();
    // A released key, by its character code (see keyCodeOf).
    void Event_KeyUp(int keyCode);
    void PushButton1_Action();  // START
    void PushButton2_Action();  // Quit
    void PushButton3_Action();  // Reset
    void PushButton4_Action();  // Print/Save
    void PushButton6_Action();  // Prefs
    void Canvas1_Paint(QPainter& g);
    void PopupMenu1_Open();
    void PopupMenu2_Open();
    void PopupMenu3_Open();
    void PopupMenu1_Change();
    void PopupMenu2_Change();
    void PopupMenu3_Change();
    void Timer5_Action();
    void FileDetails_Action();  // File > "Subject and Session…"
    // File > Runs…: the run browser, opened on the journal folder, its guide rows at the
    // percentages chosen here.
    void FileRuns_Action();
    // File > Note on the Run…: a free note kept with the last run, beside its journal.
    void FileNote_Action();
    // Run > Accuracy Target…: sets or clears the target, kept in the settings file.
    void RunTarget_Action();
    // The target the run's cue is shown for; nothing when none is set.
    const std::optional<AccuracyTarget>& accuracyTarget() const { return target_; }
    // Edit > Take Back Last Answer: in its turn behind the answers waiting, and once the
    // operator has confirmed it, the run's latest answer is taken back and the window shows
    // the run as it stood before that answer.
    void EditTakeBack_Action();
    // The program ends (QCoreApplication::aboutToQuit): the run's journal gets its end line,
    // and the operator is told when some answers could not be written.
    void endJournalAtQuit();

    // Reads PREFS into the sliders, the method buttons (left alone during a run) and `keys`;
    // with no file, opens the preferences dialog first, which writes one.
    void loadprefs();

    // The selected method, 1..4 for RadioButton1..RadioButton4 (tested in that order), or
    // kNoMethod when none is selected.
    int selectedMethod() const;

    // The key releases waiting for their turn and the pause between them.
    const KeyReleasePacer& pacer() const { return pacer_; }
    // Where START puts the journal of a run; empty when there is no folder for it.
    std::filesystem::path journalFolder() const;
    // Where the details are remembered.
    std::filesystem::path settingsFile() const;

    // The run browser while it is open.
    RunBrowser* runBrowser() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Holds back a click on a button made while answers wait, and gives it to the pacer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The run: ready or under way, its keys (successkey, failkey, successall, failall),
    // details, procedure, journal, date and time (mydate, mytime) and history.
    RunSession session;
    double pass1 = 0;  // seed outputs of methods 3 and 4, from Window5
    double pass2 = 0;
    QString myoutput;  // the last report "Print/Save" built
    // The picture buffer the canvas shows over its backdrop.
    QImage p;
    // The click and the bells.
    CuePlayer cues;

    // The readouts, drawn by the handlers above only.
    // Clears the display of a run (START and Reset).
    void resetvariables();
    // The large display and the history line of the step just recorded.
    void updatescreen(const StepResult& step);
    // The three guide rows, from step 4 on.
    void updateguides();
    // The graph after step n, from step 4 on; before that the canvas keeps the splash.
    void updategraph(int n);

    MainWindowPrefsTargets prefsTargets();
    void buildControls(QWidget* content);
    void orderTabs();
    void fillPercentages(QComboBox* popup, int initialPercent);
    void newPictureBuffer();
    RunParameters runParameters(int method);
    void setUpSeeds(int method);
    void showRunParameters(const RunParameters& parameters);
    void showStart();
    void showReset();
    void recordResponse(int response);
    // A step given again while a run is continued rings no bells.
    enum class Bells { ring, silent };
    void showStep(const StepResult& step, Bells bells);
    void showProgress(const ProgressCue& cue, Bells bells);
    // The accuracy line and the target cue after `step` answers of the run's method (0 at
    // START); with Bells::ring the target's cue flashes when this step first meets it.
    void showAccuracy(int step, Bells bells);
    void clearAccuracy();
    void showTargetFlash(bool on);
    void takeBackLastAnswer();
    bool confirmTakeBack(const GivenAnswer& given);
    // What the readouts and the graph showed before a step was shown, so that taking the
    // step back shows them as they were (the stage colours too; the bells stay rung).
    struct ShownBefore {
        QStringList texts;
        std::array<QPalette, 3> palettes;
        QImage picture;
        QImage backdrop;
    };
    ShownBefore shownNow() const;
    void showAgain(const ShownBefore& shown);
    std::vector<ShownBefore> shownBeforeStep_;  // one per step shown since START
    void offerToContinue();
    // True: continue it; false: leave it; nothing: no answer, the program is ending.
    std::optional<bool> askToContinue(const InterruptedJournal& found);
    void continueInterruptedRun(const InterruptedJournal& found);
    void tellRunIsFull();
    void tellJournalFailure();
    void tellSettingsProblem(const std::string& message);
    void setMethodsEnabled(bool enabled);
    void showKeyLine();
    void clickInTurn(QAbstractButton* button);
    void keepDetails(const RunDetails& edited);
    // At START: whether the details may be taken for the run, asking first when they were last
    // confirmed on an earlier day. False when the operator cancels START.
    bool detailsConfirmedForToday();
    void rememberDetailsConfirmed();
    // Whose run it is (the run's details during a run, otherwise those the next START takes),
    // in the title after its own text and in WhoseRunLine; control characters and direction
    // marks in a detail are shown escaped.
    void showWhoseRun();
    // Tells the windows whose answer keys count during a run (the run browser, the output
    // window), when they are open, whether a run is under way and with which keys.
    void showRunStateInCompanions();
    void tellSoundProblem(const QString& message);
    bool opensAWindow(const QAbstractButton* button) const;
    void recordWaitingAnswers();
    // What the first paint does not need, done once the window has been painted or, sooner,
    // when something needs it: the subject and session details read from the settings file,
    // the click and bell loaded into the sound output, so the first click plays on time, and
    // the journals of the runs folder read on a thread of their own for the run browser.
    void finishStartUp();
    // The run browser's cache of the journals: the one read in the background (waited for
    // when File > Runs… comes before it is done), or an empty one.
    std::shared_ptr<RunListCache> runListCache();

    QButtonGroup* methodButtons_ = nullptr;
    ResponseKeyboard* keyboard_ = nullptr;
    KeyReleasePacer pacer_;
    bool quitting_ = false;  // recording the answers still waiting as the program ends
    std::filesystem::path journalFolder_;
    std::filesystem::path settingsFile_;
    std::function<LocalDateTime()> now_;
    std::function<std::optional<QString>()> soundProblem_;
    // The day the details were confirmed in this program, also when the settings file could
    // not keep it.
    std::optional<CalendarDay> detailsConfirmed_;
    QPointer<RunBrowser> runBrowser_;
    QPointer<Window4> outputWindow_;  // the output window of the last Print/Save, while open
    std::future<std::shared_ptr<RunListCache>> runListReading_;
    std::shared_ptr<RunListCache> runList_;
    // The percentages of the three guide rows.
    std::array<int, 3> guidePercentages() const;
    bool continuationOffered_ = false;            // at most once, at start-up
    std::optional<std::string> settingsProblem_;  // the settings file refused at start-up
    bool firstPaintSeen_ = false;
    std::optional<AccuracyTarget> target_;  // read from the settings file at start-up
    bool targetCueShown_ = false;           // the target's cue, once per run
    QTimer* targetFlash_ = nullptr;         // ends the cue's flash
    bool startUpFinished_ = false;
};

}  // namespace korvanel
