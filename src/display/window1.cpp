#include "display/window1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "browser/run_browser.h"
#include "details/details_dialog.h"
#include "details/details_settings.h"
#include "display/canvas.h"
#include "display/text_area.h"
#include "display/window1_accessibility.h"
#include "engine/methods.h"
#include "format/number_text.h"
#include "graph/run_graph.h"
#include "input/method_buttons.h"
#include "input/response_keyboard.h"
#include "input/window5.h"
#include "journal/run_marks.h"
#include "prefs/accuracy_target.h"
#include "prefs/main_window_prefs.h"
#include "records/terminal_text.h"
#include "report/report_text.h"
#include "report_window/window4.h"
#include "run/readouts.h"
#include "run/run_continuation.h"
#include "settings/passed_over_journals.h"
#include "ui/accessible_texts.h"
#include "ui/fixed_layout.h"
#include "ui/menu_bar1.h"
#include "ui/qt_text.h"
#include "ui/question_box.h"
#include "ui/resources/resources.h"
#include "ui/single_instance.h"

namespace korvanel {
namespace {

constexpr int kContentWidth = 833;
constexpr int kContentHeight = 612;
// Each guide popup lists 0% .. 200%, so a row's index is its percentage.
constexpr int kHighestPercent = 200;
constexpr int kStartTimerMs = 1000;
constexpr const char* kContinueTitle = "Continue Interrupted Run";
constexpr const char* kMainTitle = "Adaptive PEST Procedure ";
constexpr const char* kDetailsTitle = "Subject and Session";
// Above "Method" (y 28) and right of the graph, where the layout has no control.
constexpr QRect kWhoseRunPlace{400, 2, 430, 25};
// Between the Prefs button (bottom 256) and the guide rows (top 293), right of the history.
constexpr QRect kAccuracyPlace{405, 262, 425, 28};
constexpr int kAccuracyFontPixels = 11;
// Below the next-output heading (bottom 453), left of the next-output display (left 549).
constexpr QRect kTargetCuePlace{400, 458, 145, 150};
// The target's colour: blue, which no stage uses (red, yellow, green).
constexpr QRgb kTargetBlue = qRgb(0, 70, 200);
constexpr int kTargetFlashMs = 2500;

// The platform's standard interface font, optionally bold, underlined or at a size of its own.
QFont systemFont(bool bold = false, int pixels = 0, bool underline = false) {
    QFont font = QApplication::font();
    if (pixels > 0) font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QLabel* label(QWidget* parent, const char* name, QRect geometry, const char* caption,
              const QFont& font) {
    auto* control = place(new QLabel(parent), name, geometry);
    control->setTextFormat(Qt::PlainText);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    control->setFont(font);
    control->setText(QString::fromUtf8(caption));
    return control;
}

QPushButton* button(QWidget* parent, const char* name, QRect geometry, const char* caption,
                    const QFont& font) {
    auto* control = place(new QPushButton(QString::fromUtf8(caption), parent), name, geometry);
    control->setFont(font);
    return control;
}

QLineEdit* hiddenField(QWidget* parent, const char* name, QRect geometry) {
    auto* field = place(new QLineEdit(parent), name, geometry);
    field->setEnabled(false);
    field->hide();
    return field;
}

QSlider* volumeSlider(QWidget* parent, const char* name, QRect geometry, int value) {
    auto* slider = place(new QSlider(Qt::Horizontal, parent), name, geometry);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    slider->setValue(value);
    return slider;
}

QRadioButton* methodButton(QWidget* parent, const char* name, QRect geometry, int method) {
    auto* radio = place(new QRadioButton(qText(methodCaption(method)), parent), name, geometry);
    radio->setFont(pixelFont("Arial", 10, true));
    return radio;
}

// A moment as the run's date and time: the report shows the platform's long forms.
RunStamp stampAt(const QDateTime& at) {
    const QDate date = at.date();
    const QTime time = at.time();
    return {{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
             at.offsetFromUtc() / 60},
            QLocale().toString(date, QLocale::LongFormat).toStdString(),
            QLocale().toString(time, QLocale::LongFormat).toStdString()};
}

// The main window's reading of the clock for START.
RunStamp windowStamp() {
    return stampAt(QDateTime::currentDateTime());
}

// The start of a run its journal recorded, in the same forms.
RunStamp recordedStamp(const LocalDateTime& at) {
    RunStamp stamp = stampAt(QDateTime(QDate(at.year, at.month, at.day),
                                       QTime(at.hour, at.minute, std::min(at.second, 59))));
    stamp.at = at;  // with the UTC offset it was recorded with, if any
    return stamp;
}

// The method buttons in the window's fixed layout, in method order: member, name and place.
struct MethodButtonPlace {
    QRadioButton* Window1::*member;
    const char* name;
    QRect geometry;
};
const std::array kMethodButtonPlaces = {
    MethodButtonPlace{&Window1::RadioButton1, "RadioButton1", {445, 46, 327, 20}},
    MethodButtonPlace{&Window1::RadioButton2, "RadioButton2", {445, 66, 362, 20}},
    MethodButtonPlace{&Window1::RadioButton3, "RadioButton3", {445, 85, 327, 20}},
    MethodButtonPlace{&Window1::RadioButton4, "RadioButton4", {445, 103, 327, 23}},
};
static_assert(std::tuple_size_v<decltype(kMethodButtonPlaces)> == kMethodCount,
              "one radio button per method");

MethodButtons methodButtonsOf(const Window1& w) {
    MethodButtons buttons{};
    for (std::size_t i = 0; i < kMethodButtonPlaces.size(); ++i)
        buttons[i] = w.*kMethodButtonPlaces[i].member;
    return buttons;
}

void setTextColour(QLabel* label, Rgb colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    label->setPalette(palette);
}

}  // namespace

Window1::Window1(QWidget* parent) : Window1(Window1Seams{}, parent) {}

Window1::Window1(const Window1Seams& seams, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session(RunSessionSeams{[this] { return journalFolder(); }, windowStamp, {}}),
      cues(seams.clips),
      pacer_(KeyReleasePacer::PauseForTests{seams.pauseTicks}),
      journalFolder_(seams.journalFolder),
      settingsFile_(seams.settingsFile),
      now_(seams.now ? seams.now : localNow),
      soundProblem_(seams.soundProblem) {
    setObjectName(QStringLiteral("Window1"));
    auto* bar = new MenuBar1(this);
    setMenuBar(bar);
    connect(bar->FileDetails, &QAction::triggered, this, &Window1::FileDetails_Action);
    connect(bar->FileRuns, &QAction::triggered, this, &Window1::FileRuns_Action);
    connect(bar->FileNote, &QAction::triggered, this, &Window1::FileNote_Action);
    connect(bar->EditTakeBack, &QAction::triggered, this, &Window1::EditTakeBack_Action);
    // The Run menu presses the buttons, in turn behind the answers still waiting.
    connect(bar->RunReset, &QAction::triggered, this, [this] { clickInTurn(PushButton3); });
    connect(bar->RunPrintSave, &QAction::triggered, this, [this] { clickInTurn(PushButton4); });
    connect(bar->RunPrefs, &QAction::triggered, this, [this] { clickInTurn(PushButton6); });
    connect(bar->RunTarget, &QAction::triggered, this,
            [this] { pacer_.submitInTurn([this] { RunTarget_Action(); }); });
    setWindowTitle(QString::fromLatin1(kMainTitle));

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("Window1Content"));
    content->setFixedSize(kContentWidth, kContentHeight);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    buildControls(content);
    orderTabs();
    describeWindow1Controls(*this);
    keyboard_ = new ResponseKeyboard(this, PushButton1, session);
    // Every key release, answer or not, goes through the pause; clicks wait behind it.
    connect(keyboard_, &ResponseKeyboard::keyReleased, this,
            [this](int keyCode) { pacer_.submit([this, keyCode] { Event_KeyUp(keyCode); }); });
    connect(keyboard_, &ResponseKeyboard::startPressed, this, [this] { clickInTurn(PushButton1); });
    // However the program is quit, the answers typed before are recorded, and then the run's
    // journal says that it ended (slots run in the order they were connected).
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Window1::recordWaitingAnswers);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Window1::endJournalAtQuit);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             PushButton1, PushButton3, PushButton4, PushButton6}) {
        button->installEventFilter(this);
    }
    for (QRadioButton* button : methodButtonsOf(*this))
        button->installEventFilter(this);

    PopupMenu1_Open();
    PopupMenu2_Open();
    PopupMenu3_Open();
    content->installEventFilter(this);  // its first paint: finishStartUp follows

    adjustSize();
    centreOnScreen(*this);
    Event_Open();
}

Window1::~Window1() = default;

void Window1::buildControls(QWidget* content) {
    const QFont system = systemFont();
    const QFont systemBold = systemFont(true);
    const QFont times12 = pixelFont("Times", 12);

    PushButton1 =
        button(content, "PushButton1", {445, 198, 118, 48}, "START", pixelFont("Times", 16, true));
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);

    Canvas1 = place(new Canvas(content), "Canvas1", {15, 13, 378, 198});
    Canvas1->paintHandler = [this](QPainter& g) { Canvas1_Paint(g); };

    EditField2 = place(new TextArea(content), "EditField2", {15, 243, 378, 260});
    EditField2->setReadOnly(true);
    EditField2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField2->setFont(system);

    StaticText4 = label(content, "StaticText4", {549, 465, 178, 117}, "XX", systemFont(false, 80));
    StaticText4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText5 = label(content, "StaticText5", {424, 430, 337, 23}, "--", systemBold);
    StaticText6 = label(content, "StaticText6", {405, 396, 375, 22}, "--", system);

    PushButton2 = button(content, "PushButton2", {662, 239, 82, 20}, "Quit", times12);
    connect(PushButton2, &QPushButton::clicked, this, &Window1::PushButton2_Action);

    EditField5 = place(new QLineEdit(content), "EditField5", {15, 223, 378, 23});
    EditField5->setReadOnly(true);
    EditField5->setFont(system);

    const QFont times14 = pixelFont("Times", 14);
    PopupMenu1 = place(new QComboBox(content), "PopupMenu1", {420, 294, 90, 20});
    PopupMenu2 = place(new QComboBox(content), "PopupMenu2", {420, 326, 90, 20});
    PopupMenu3 = place(new QComboBox(content), "PopupMenu3", {420, 358, 90, 20});
    for (QComboBox* popup : {PopupMenu1, PopupMenu2, PopupMenu3})
        popup->setFont(times14);
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, &Window1::PopupMenu1_Change);
    connect(PopupMenu2, &QComboBox::currentIndexChanged, this, &Window1::PopupMenu2_Change);
    connect(PopupMenu3, &QComboBox::currentIndexChanged, this, &Window1::PopupMenu3_Change);

    StaticText7 = label(content, "StaticText7", {549, 293, 50, 21}, "XX", systemBold);
    StaticText8 = label(content, "StaticText8", {549, 325, 50, 21}, "XX", systemBold);
    StaticText9 = label(content, "StaticText9", {549, 357, 50, 21}, "XX", systemBold);

    EditField8 = hiddenField(content, "EditField8", {790, 32, 34, 20});
    EditField9 = hiddenField(content, "EditField9", {790, 87, 34, 20});
    EditField10 = hiddenField(content, "EditField10", {790, 55, 34, 20});

    StaticText1 = label(content, "StaticText1", {15, 509, 373, 38}, "MT Estimate", systemBold);
    StaticText2 =
        label(content, "StaticText2", {14, 544, 373, 38}, "Confidence Interval", systemBold);

    Timer5 = new QTimer(this);
    Timer5->setObjectName(QStringLiteral("Timer5"));
    Timer5->setInterval(kStartTimerMs);
    connect(Timer5, &QTimer::timeout, this, &Window1::Timer5_Action);

    StaticText3 = label(content, "StaticText3", {611, 295, 120, 20}, "CI", system);
    StaticText23 = label(content, "StaticText23", {611, 327, 120, 20}, "CI", system);
    StaticText24 = label(content, "StaticText24", {611, 359, 120, 20}, "CI", system);

    PushButton6 = button(content, "PushButton6", {570, 236, 80, 20}, "Prefs", times12);
    connect(PushButton6, &QPushButton::clicked, this, &Window1::PushButton6_Action);
    PushButton3 = button(content, "PushButton3", {572, 207, 80, 20}, "Reset", times12);
    connect(PushButton3, &QPushButton::clicked, this, &Window1::PushButton3_Action);
    PushButton4 = button(content, "PushButton4", {664, 207, 80, 20}, "Print/Save", times12);
    connect(PushButton4, &QPushButton::clicked, this, &Window1::PushButton4_Action);

    Slider3 = volumeSlider(content, "Slider3", {571, 175, 173, 16}, 85);
    StaticText12 = label(content, "StaticText12", {466, 171, 100, 20}, "Click Volume", system);
    Slider2 = volumeSlider(content, "Slider2", {571, 154, 173, 16}, 85);
    StaticText11 = label(content, "StaticText11", {466, 151, 100, 20}, "Bell Volume", system);
    Slider1 = volumeSlider(content, "Slider1", {571, 134, 173, 16}, 0);
    Slider1->setEnabled(false);
    StaticText10 = label(content, "StaticText10", {466, 130, 100, 20}, "Voice Volume", system);

    // Made from the last method up, as the layout lists them.
    for (std::size_t i = kMethodButtonPlaces.size(); i-- > 0;) {
        const MethodButtonPlace& spot = kMethodButtonPlaces[i];
        this->*spot.member = methodButton(content, spot.name, spot.geometry, kMethods[i].number);
    }
    methodButtons_ = new QButtonGroup(this);
    const MethodButtons buttons = methodButtonsOf(*this);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        methodButtons_->addButton(buttons[i], kMethods[i].number);
    RadioButton2->setChecked(true);

    StaticText20 =
        label(content, "StaticText20", {445, 28, 178, 20}, "Method", systemFont(false, 0, true));

    WhoseRunLine = label(content, "WhoseRunLine", kWhoseRunPlace, "", systemBold);
    WhoseRunLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    AccuracyLine =
        label(content, "AccuracyLine", kAccuracyPlace, "", systemFont(false, kAccuracyFontPixels));
    TargetCue = label(content, "TargetCue", kTargetCuePlace, "", systemBold);
    TargetCue->setAlignment(Qt::AlignCenter);
    TargetCue->setWordWrap(true);
    TargetCue->setMargin(4);
    targetFlash_ = new QTimer(this);
    targetFlash_->setSingleShot(true);
    targetFlash_->setInterval(kTargetFlashMs);
    connect(targetFlash_, &QTimer::timeout, this, [this] { showTargetFlash(false); });
    showTargetFlash(false);
}

// The target's cue flashing: white on blue; otherwise blue on the window's white.
void Window1::showTargetFlash(bool on) {
    if (!on) targetFlash_->stop();
    QPalette cue = TargetCue->palette();
    cue.setColor(QPalette::Window, QColor(kTargetBlue));
    cue.setColor(QPalette::WindowText, on ? QColor(Qt::white) : QColor(kTargetBlue));
    TargetCue->setPalette(cue);
    TargetCue->setAutoFillBackground(on);
    if (on) targetFlash_->start();
}

QList<QWidget*> Window1::addedControls() const {
    return {WhoseRunLine, AccuracyLine, TargetCue};
}

void Window1::orderTabs() {
    // The focusable controls in the order of their creation.
    std::vector<QWidget*> order = {
        PushButton1, EditField2, PushButton2, EditField5,  PopupMenu1,  PopupMenu2,
        PopupMenu3,  EditField8, EditField9,  EditField10, PushButton6, PushButton3,
        PushButton4, Slider3,    Slider2,     Slider1,
    };
    const MethodButtons methods = methodButtonsOf(*this);
    order.insert(order.end(), methods.rbegin(), methods.rend());
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Window1::Event_Open() {
    // The initial run values (stepnum 0, mysetting 50, the rest zero) are PestRun's own.
    // The splash picture, rendered meanwhile when start-up began rendering it, is taken last.
    Canvas1->setBackdrop(splashPicture());
    newPictureBuffer();
    Canvas1->update();
    session.keys = ResponseKeys{};  // success "1" (49), failure "0" (48), no all-keys flag
    // The settings file is read by finishStartUp, once the window has been painted.
    // The eight guide tables were filled when `run` was built.
    Timer5->setSingleShot(true);
    Timer5->start();
}

void Window1::finishStartUp() {
    if (startUpFinished_) return;
    startUpFinished_ = true;
    settingsProblem_ = settingsFileProblem(settingsFile());
    session.details = readRunDetails(settingsFile());
    target_ = readAccuracyTarget(settingsFile());
    showWhoseRun();
    cues.prepare();
    runListReading_ = std::async(std::launch::async, [folder = journalFolder()] {
        auto cache = std::make_shared<RunListCache>();
        if (!folder.empty()) listRuns(folder, *cache);
        return cache;
    });
}

std::shared_ptr<RunListCache> Window1::runListCache() {
    if (runListReading_.valid()) runList_ = runListReading_.get();
    if (!runList_) runList_ = std::make_shared<RunListCache>();
    return runList_;
}

void Window1::Timer5_Action() {
    finishStartUp();
    loadprefs();
    offerToContinue();
}

void Window1::loadprefs() {
    loadMainWindowPrefs(this, prefsTargets());
    showKeyLine();
}

void Window1::PushButton6_Action() {
    // The reading after the dialog closes stands for the start-up one when it is still due,
    // which could otherwise fire while the dialog is open.
    const bool startUpReadingDue = Timer5->isActive();
    Timer5->stop();
    openPrefsDialog(this, prefsTargets());
    showKeyLine();
    if (startUpReadingDue) offerToContinue();
}

// The keys that count now, also after a reading of the preferences during a run.
void Window1::showKeyLine() {
    StaticText6->setText(qText(keyLine(session.keys)));
    showRunStateInCompanions();
}

MainWindowPrefsTargets Window1::prefsTargets() {
    return {Slider1, Slider2, Slider3, methodButtonsOf(*this), &session};
}

void Window1::PushButton4_Action() {
    // The report's history heading is EditField5's text; its history is EditField2's, as the
    // session keeps it.
    myoutput = qText(runReport(session.reportInputs(
        selectedMethod(), EditField5->text().toStdString(), guidePercentages())));
    outputWindow_ = showReport(myoutput.toStdString());
    // During a run the answer keys pressed in the output window are answers of the run.
    keyboard_->addCompanion(outputWindow_);
    showRunStateInCompanions();
}

void Window1::newPictureBuffer() {
    p = newSplashBuffer();
}

void Window1::updategraph(int n) {
    // At the screen's pixel ratio, so the labels are sharp on a scaled desktop.
    std::optional<QImage> graph =
        drawRunGraph(session.run(), n, selectedMethod(), devicePixelRatioF());
    if (!graph) return;  // steps 1 to 3: the canvas keeps the splash
    p = std::move(*graph);
    Canvas1->setBackdrop(p);  // repaints
}

void Window1::Canvas1_Paint(QPainter& g) {
    g.drawImage(0, 0, p);
}

void Window1::resetvariables() {
    // The step count is the session's, cleared by its start and reset.
    newPictureBuffer();
    Canvas1->update();
    EditField2->setText(QString());
    for (QLabel* readout : {StaticText4, StaticText2, StaticText1}) {
        setTextColour(readout, stageColour(0));
    }
    StaticText5->setText(QString::fromLatin1(kNextOutputCaption));
    for (QLabel* value : {StaticText7, StaticText8, StaticText9}) {
        value->setText(QString::fromLatin1(kGuideValueCleared));
    }
}

void Window1::PushButton3_Action() {
    session.reset();
    showReset();
    showWhoseRun();
    showRunStateInCompanions();
    tellJournalFailure();
}

// The readouts of Reset: the window ready for the next START.
void Window1::showReset() {
    resetvariables();
    shownBeforeStep_.clear();
    for (QLineEdit* field : {EditField8, EditField10, EditField9})
        field->setReadOnly(false);
    PushButton1->setEnabled(true);
    StaticText4->setText(QString());
    StaticText1->setText(QString::fromLatin1(kMtEstimateCaption));
    StaticText2->setText(QString::fromLatin1(kConfidenceCaption));
    // resetvariables has put "00" in the three guide values.
    for (QLabel* interval : {StaticText3, StaticText23, StaticText24}) {
        interval->setText(QString::fromLatin1(kGuideIntervalCleared));
    }
    setMethodsEnabled(true);
    targetCueShown_ = false;
    showTargetFlash(false);
    clearAccuracy();
}

void Window1::PushButton2_Action() {
    QCoreApplication::exit(0);
}

void Window1::PushButton1_Action() {
    if (!session.isReady()) return;  // START is disabled while a run is under way
    if (const std::optional<std::string> refusal = keysRefusal(session.keys)) {
        // A run of which one answer could never be given (both answers on one key, or a key
        // that no key sends) never starts: the operator is told and given Prefs to choose keys.
        QMessageBox::warning(this, QStringLiteral("Response Keys"), qText(*refusal));
        PushButton6_Action();
        return;
    }
    finishStartUp();  // the details head the run
    if (!detailsConfirmedForToday()) return;
    showStart();
    const std::optional<double> first =
        session.start(selectedMethod(), [this](int method) { return runParameters(method); });
    showWhoseRun();
    showRunStateInCompanions();
    tellJournalFailure();
    StaticText4->setText(qText(nextOutputText(first.value_or(0))));
}

// Where START puts the journal of a run: a test's folder, or the one the environment names
// at that moment; empty when there is no folder for it.
std::filesystem::path Window1::journalFolder() const {
    if (!journalFolder_.empty()) return journalFolder_;
    return userJournalFolder();
}

// START's readouts before the run's parameters are known: the display cleared, the methods
// and START locked, the key line.
void Window1::showStart() {
    resetvariables();
    shownBeforeStep_.clear();
    setMethodsEnabled(false);
    StaticText5->setText(QString::fromLatin1(kNextOutputCaption));
    for (QLineEdit* field : {EditField8, EditField10, EditField9})
        field->setReadOnly(true);
    showKeyLine();
    PushButton1->setEnabled(false);
    targetCueShown_ = false;
    showTargetFlash(false);
    showAccuracy(0, Bells::silent);
}

// The run parameters pass through the hidden fields: written as text for the method, read back
// as numbers.
RunParameters Window1::runParameters(int method) {
    setUpSeeds(method);
    return {numberOrZero(EditField8->text().toStdString()),
            numberOrZero(EditField10->text().toStdString()),
            numberOrZero(EditField9->text().toStdString())};
}

std::filesystem::path Window1::settingsFile() const {
    return settingsFile_.empty() ? defaultSettingsFile() : settingsFile_;
}

// Between runs the dialog edits the details for the next START; during a run it shows the
// run's own, read-only. It is modal, so no key meant for this window reaches it, and it opens
// only from the menu, which has no shortcut an answer could press.
void Window1::FileDetails_Action() {
    finishStartUp();
    const bool readOnly = session.isUnderWay();
    auto* dialog =
        new DetailsDialog(readOnly ? session.runDetails() : session.details, readOnly, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { keepDetails(dialog->details()); });
    connect(dialog, &QDialog::finished, this, [this] { activateWindow(); });  // keys: answers
    dialog->open();
    dialog->activateWindow();  // the keyboard belongs to the dialog while it is open
}

void Window1::keepDetails(const RunDetails& edited) {
    session.details = edited;
    // Entered today: confirmed for today, also when the settings file cannot keep them.
    detailsConfirmed_ = calendarDayOf(now_());
    showWhoseRun();
    if (const std::optional<std::string> problem =
            writeRunDetails(settingsFile(), session.details)) {
        QMessageBox::warning(this, QString::fromLatin1(kDetailsTitle), qText(*problem));
        return;
    }
    rememberDetailsConfirmed();
}

// Entered or kept today: no question before the other runs of the day.
void Window1::rememberDetailsConfirmed() {
    detailsConfirmed_ = calendarDayOf(now_());
    if (const std::optional<std::string> problem =
            writeDetailsConfirmed(settingsFile(), *detailsConfirmed_)) {
        QMessageBox::warning(this, QString::fromLatin1(kDetailsTitle), qText(*problem));
    }
}

// Details are kept across starts, so the first run of a new day could silently be filed under
// yesterday's subject: it asks once. Return keeps them, "Change…" opens the details dialog
// (OK there starts the run with the new details), Escape cancels START.
bool Window1::detailsConfirmedForToday() {
    const CalendarDay today = calendarDayOf(now_());
    std::optional<CalendarDay> confirmed = readDetailsConfirmed(settingsFile());
    if (detailsConfirmed_ && (!confirmed || *confirmed < *detailsConfirmed_))
        confirmed = detailsConfirmed_;
    if (!needsDetailsConfirmation(session.details, confirmed, today)) return true;
    enum : std::size_t { keep, change, cancel };
    const std::size_t answer = askQuestion(
        this, {.title = QString::fromLatin1(kDetailsTitle),
               .text = qText(detailsConfirmationQuestion(session.details, confirmed, today)),
               .objectName = QStringLiteral("DetailsConfirmation"),
               .buttons = {{.caption = qText(kKeepDetailsCaption),
                            .objectName = QStringLiteral("KeepDetailsButton"),
                            .description = QStringLiteral("Starts the run with these details")},
                           {.caption = qText(kChangeDetailsCaption),
                            .objectName = QStringLiteral("ChangeDetailsButton"),
                            .description = QStringLiteral(
                                "Opens the subject and session details before the run starts"),
                            .role = QMessageBox::ActionRole},
                           {.description = QStringLiteral("Does not start the run"),
                            .standard = QMessageBox::Cancel}},
               .defaultButton = keep,
               .escapeButton = cancel});
    activateWindow();  // the keys belong to this window again
    if (answer == keep) {
        rememberDetailsConfirmed();
        return true;
    }
    if (answer != change) return false;
    DetailsDialog dialog(session.details, false, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    activateWindow();
    if (accepted) keepDetails(dialog.details());
    return accepted;
}

// A note kept with the last run, beside its journal, once the run has ended (Reset): while it
// is under way the keyboard belongs to its answers.
void Window1::FileNote_Action() {
    const std::filesystem::path journal = session.journal().path();
    const QString title = QStringLiteral("Note on the Run");
    if (session.isUnderWay()) {
        QMessageBox::information(this, title,
                                 QStringLiteral("A note can be kept with the run once it has "
                                                "ended (Reset)."));
        activateWindow();
        return;
    }
    if (journal.empty()) {
        QMessageBox::information(this, title,
                                 QStringLiteral("There is no run journal to keep a note with."));
        activateWindow();
        return;
    }
    const MarksReading reading = readMarks(journal);
    bool ok = false;
    const QString note = QInputDialog::getMultiLineText(
        this, title,
        QStringLiteral("A note kept with the run of %1:").arg(qPath(journal.filename())),
        qText(reading.marks.note), &ok);
    activateWindow();
    if (!ok) return;
    RunMarks marks = reading.marks;
    marks.note = note.trimmed().left(kMaxNoteLength).toStdString();
    if (const std::optional<FileError> failure = writeMarks(journal, marks)) {
        QMessageBox::warning(this, title,
                             QStringLiteral("%1 could not be written: %2")
                                 .arg(qPath(failure->path), qText(failure->reason)));
        activateWindow();
    }
}

void Window1::showRunStateInCompanions() {
    const QString keys = qText(keyLine(session.keys));
    if (runBrowser_) runBrowser_->setRunUnderWay(session.isUnderWay(), keys);
    if (outputWindow_) outputWindow_->setRunUnderWay(session.isUnderWay(), keys);
}

void Window1::showWhoseRun() {
    const bool underWay = session.isUnderWay();
    const RunDetails& whose = underWay ? session.runDetails() : session.details;
    // A detail is typed text: shown as text, never as a line break or a turn of direction.
    const QString who = qText(terminalText(whoseRunText(whose)));
    setWindowTitle(QString::fromLatin1(kMainTitle) + QStringLiteral("— ") + who);
    const QString line =
        (underWay ? QStringLiteral("This run: ") : QStringLiteral("Next run: ")) + who;
    WhoseRunLine->setText(
        WhoseRunLine->fontMetrics().elidedText(line, Qt::ElideRight, WhoseRunLine->width()));
    WhoseRunLine->setToolTip(line);
    WhoseRunLine->setAccessibleName(line);  // whole, also when the line shown is cut short
}

// The journal's last lines are written as the program ends; when they still cannot be, the
// operator is told once more, with the file and how many answers it lacks, before it ends.
void Window1::endJournalAtQuit() {
    session.quit();
    const std::optional<std::string> missing = session.journalMissingMessage();
    if (!missing) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Run Journal"), qText(*missing),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("JournalMissingMessage"));
    box.exec();
}

void Window1::setUpSeeds(int method) {
    // With no method selected the run-parameter fields keep whatever they hold.
    if (method == kNoMethod) return;
    SeedRange seeds;
    if (asksForMotorThreshold(method)) {
        const SeedRange chosen = SingleInstance<Window5>::instance()->ask(method);
        pass1 = chosen.lower;
        pass2 = chosen.upper;
        seeds = {pass1, pass2};
        activateWindow();  // the keys belong to this window again
    } else {
        seeds = fixedSeedRange(method).value_or(SeedRange{});
    }
    showRunParameters({seeds.lower, seeds.upper, kRunSpread});
}

void Window1::showRunParameters(const RunParameters& parameters) {
    EditField8->setText(qText(numberText(parameters.lower)));
    EditField10->setText(qText(numberText(parameters.upper)));
    EditField9->setText(qText(numberText(parameters.spread)));
}

void Window1::Event_KeyUp(int keyCode) {
    const KeyMeaning meaning = session.meaningOf(keyCode);
    if (meaning != KeyMeaning::ignored) recordResponse(meaning == KeyMeaning::success ? 1 : 0);
    // The key-release pause follows in the pacer, for accepted and ignored keys alike.
}

void Window1::recordResponse(int response) {
    if (!session.hasRoomForStep()) {
        if (!quitting_) tellRunIsFull();
        return;
    }
    if (!quitting_) cues.playClick(Slider3->value());
    const std::optional<StepResult> step = session.answer(response, selectedMethod());
    if (!step) return;
    if (!quitting_) tellJournalFailure();
    showStep(*step, quitting_ ? Bells::silent : Bells::ring);
}

// Everything a recorded step shows: the graph, the readouts with their stage colours (and the
// bells, unless the step is one given again or recorded as the program ends), the history and
// the guide rows.
void Window1::showStep(const StepResult& step, Bells bells) {
    shownBeforeStep_.push_back(shownNow());
    const QString outputBefore = StaticText4->text();
    const QString estimateBefore = StaticText1->text();
    updategraph(step.step);
    StaticText5->setText(QString::fromLatin1(kNextOutputCaptionAfterResponse));
    if (step.mtEstimate) StaticText1->setText(qText(*step.mtEstimate));
    if (step.confidence) StaticText2->setText(qText(*step.confidence));
    showProgress(step.cue, bells);
    updatescreen(step);
    updateguides();
    showAccuracy(step.step, bells);
    // A screen reader hears the next output after every answer, and the estimate once there is
    // one, also when a text stayed the same (a changed text is announced by its label).
    if (StaticText4->text() == outputBefore) announceReadout(*StaticText4);
    if (step.mtEstimate && StaticText1->text() == estimateBefore) announceReadout(*StaticText1);
}

void Window1::EditTakeBack_Action() {
    pacer_.submitInTurn([this] { takeBackLastAnswer(); });
}

void Window1::takeBackLastAnswer() {
    const QString title = QStringLiteral("Take Back Last Answer");
    const std::optional<GivenAnswer> given = session.lastAnswer();
    if (!given || shownBeforeStep_.size() != static_cast<std::size_t>(given->step)) {
        QMessageBox box(QMessageBox::Information, title,
                        QStringLiteral("There is no answer to take back: only the latest answer "
                                       "of the run under way can be taken back."),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("NothingToTakeBack"));
        box.exec();
        activateWindow();  // the keys belong to this window again
        return;
    }
    const bool confirmed = confirmTakeBack(*given);
    activateWindow();
    if (!confirmed || !session.takeBack()) return;
    showAgain(shownBeforeStep_.back());
    shownBeforeStep_.pop_back();
    tellJournalFailure();
}

bool Window1::confirmTakeBack(const GivenAnswer& given) {
    const QString answer = given.response == 1 ? QStringLiteral("MEP") : QStringLiteral("no MEP");
    enum : std::size_t { takeBack, keep };
    return askQuestion(
               this,
               {.title = QStringLiteral("Take Back Last Answer"),
                .text = QStringLiteral("Take back step %1, \"%2\" at output %3?\n\nThe run goes "
                                       "on as if this answer had never been given; the journal "
                                       "keeps a line saying it was taken back.")
                            .arg(given.step)
                            .arg(answer, qText(numberText(given.output))),
                .objectName = QStringLiteral("TakeBackQuestion"),
                .buttons = {{.caption = QStringLiteral("&Take Back"),
                             .objectName = QStringLiteral("TakeBackButton"),
                             .description = QStringLiteral(
                                 "The run goes on as if this answer had never been given")},
                            {.caption = QStringLiteral("&Keep It"),
                             .objectName = QStringLiteral("KeepButton"),
                             .description = QStringLiteral("The answer stays; nothing changes"),
                             .role = QMessageBox::RejectRole}},
                .defaultButton = takeBack,
                .escapeButton = keep}) == takeBack;
}

Window1::ShownBefore Window1::shownNow() const {
    return {{StaticText4->text(), StaticText5->text(), StaticText1->text(), StaticText2->text(),
             EditField2->text(), StaticText7->text(), StaticText8->text(), StaticText9->text(),
             StaticText3->text(), StaticText23->text(), StaticText24->text()},
            {StaticText4->palette(), StaticText1->palette(), StaticText2->palette()},
            p,
            Canvas1->backdrop()};
}

void Window1::showAgain(const ShownBefore& shown) {
    QLabel* const labels[] = {StaticText4, StaticText5, StaticText1, StaticText2};
    for (std::size_t i = 0; i < std::size(labels); ++i)
        labels[i]->setText(shown.texts[static_cast<qsizetype>(i)]);
    EditField2->setText(shown.texts[4]);
    QLabel* const guides[] = {StaticText7, StaticText8,  StaticText9,
                              StaticText3, StaticText23, StaticText24};
    for (std::size_t i = 0; i < std::size(guides); ++i)
        guides[i]->setText(shown.texts[static_cast<qsizetype>(i + 5)]);
    StaticText4->setPalette(shown.palettes[0]);
    StaticText1->setPalette(shown.palettes[1]);
    StaticText2->setPalette(shown.palettes[2]);
    p = shown.picture;
    Canvas1->setBackdrop(shown.backdrop);
    showTargetFlash(false);
    showAccuracy(session.run().stepnum, Bells::silent);
}

// The progress cue: the bells of the stages first reached now, then the colour of the highest
// stage reached (resetvariables sets the same three labels back to black).
void Window1::showProgress(const ProgressCue& cue, Bells bells) {
    if (bells == Bells::ring) cues.ringBells(cue, Slider2->value());
    if (cue.stage == 0) return;
    for (QLabel* readout : {StaticText4, StaticText1, StaticText2}) {
        setTextColour(readout, stageColour(cue.stage));
    }
}

void Window1::clearAccuracy() {
    AccuracyLine->clear();
    AccuracyLine->setToolTip(QString());
    AccuracyLine->setAccessibleName(QStringLiteral("Population accuracy"));
    TargetCue->clear();
    TargetCue->setAccessibleName(QStringLiteral("Accuracy target"));
}

void Window1::showAccuracy(int step, Bells bells) {
    clearAccuracy();
    const int method = selectedMethod();
    const AccuracyTable& table = shippedAccuracyTable();
    if (step >= PestRun::kFirstEstimateStep) {
        if (const AccuracyRow* row = table.row(method, step)) {
            const AccuracyLines lines = accuracyLines(*row);
            AccuracyLine->setText(qText(lines.accuracy + "\n" + lines.coverage));
            AccuracyLine->setAccessibleName(qText(lines.accuracy + ". " + lines.coverage));
            std::string about =
                "Figures of the simulated population of the statistical MEP "
                "model (" +
                std::to_string(table.subjects) +
                " subjects) for this method after this many answers";
            if (asksForMotorThreshold(method)) {
                about += ", for a raw estimate within about \u00b1" +
                         numberText(table.rawErrorPercent) + " % of the threshold";
            }
            AccuracyLine->setToolTip(qText(about + "; not this subject's."));
        }
    }
    if (!target_ || !methodRow(method)) return;
    const std::string target = targetText(*target_);
    const std::optional<int> meets = stepMeetingTarget(table, method, *target_);
    std::string text;
    if (!meets) {
        text = "Target " + target + ": not met by this method within " +
               std::to_string(table.lastStep(method)) + " answers";
    } else if (step < *meets) {
        text = "Target " + target + ": met on the population after " + std::to_string(*meets) +
               " answers";
    } else {
        text = "TARGET MET\n" + target + "\n(population figure, after " + std::to_string(*meets) +
               " answers)";
    }
    TargetCue->setText(qText(text));
    TargetCue->setAccessibleName(qText(text));
    if (!meets || step < *meets || targetCueShown_) return;
    targetCueShown_ = true;
    // The cue of the answer that meets the target: once, seen, not heard.
    if (bells != Bells::ring || step != *meets) return;
    showTargetFlash(true);
    announceReadout(*TargetCue);
}

void Window1::RunTarget_Action() {
    finishStartUp();
    AccuracyTargetDialog dialog(target_, this);
    const int answer = dialog.exec();
    activateWindow();  // the keys belong to this window again
    if (answer != QDialog::Accepted) return;
    target_ = dialog.target();
    if (const auto problem = writeAccuracyTarget(settingsFile(), target_))
        tellSettingsProblem(*problem);
    if (session.isUnderWay()) {
        // A target set during a run shows at once; it is met (not cued) when already passed.
        showAccuracy(session.run().stepnum, Bells::silent);
    }
}

// Once the preferences of the start-up have been read (so the keys are today's): the latest
// interrupted run of the last day that has not been passed over is offered for continuing,
// unless the operator has begun already. Declined or refused, it is never offered again.
void Window1::offerToContinue() {
    if (continuationOffered_) return;
    continuationOffered_ = true;
    if (settingsProblem_) tellSettingsProblem(*settingsProblem_);
    if (const std::optional<QString> problem = soundProblem_ ? soundProblem_() : std::nullopt) {
        tellSoundProblem(*problem);
    }
    if (!session.isUntouched()) return;
    const std::vector<InterruptedJournal> found =
        interruptedJournals(journalFolder(), localNow(), passedOverJournals(settingsFile()));
    if (found.empty()) return;
    const InterruptedJournal& latest = found.front();
    const std::optional<bool> proceed = askToContinue(latest);
    // No answer (the program ended meanwhile, a logout): the run is offered again next time.
    if (!proceed) return;
    if (*proceed) {
        continueInterruptedRun(latest);
    } else if (const auto problem = passOverJournal(settingsFile(), latest.path)) {
        tellSettingsProblem(*problem);
    }
}

// A settings file that cannot be read or written: one message naming the file and the reason.
void Window1::tellSettingsProblem(const std::string& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Settings File"), qText(message),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("SettingsMessage"));
    box.exec();
    activateWindow();  // the keys belong to this window again
}

// A sound output that could not be loaded: one message naming the module and the reason; the
// run goes on without clicks and bells.
void Window1::tellSoundProblem(const QString& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Sound"), message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("SoundMessage"));
    box.exec();
    activateWindow();  // the keys belong to this window again
}

std::optional<bool> Window1::askToContinue(const InterruptedJournal& found) {
    enum : std::size_t { proceed, leave };
    const std::size_t answer = askQuestion(
        this, {.title = QString::fromLatin1(kContinueTitle),
               .text = qText(continuationOffer(found)),
               .objectName = QStringLiteral("ContinueOffer"),
               .buttons = {{.caption = QStringLiteral("&Continue"),
                            .objectName = QStringLiteral("ContinueButton"),
                            .description = QStringLiteral(
                                "Rebuilds the run from its journal and goes on where it stopped")},
                           {.caption = QStringLiteral("&Leave It"),
                            .objectName = QStringLiteral("LeaveButton"),
                            .description = QStringLiteral(
                                "Leaves the journal as it is; this run is not offered again"),
                            .role = QMessageBox::RejectRole}},
               .defaultButton = proceed,
               .escapeButton = leave});
    if (answer == kNoAnswer) return std::nullopt;
    activateWindow();  // the keys belong to this window again
    return answer == proceed;
}

// The journal's answers are given again, each shown as it was (without its sounds), so the
// window ends exactly as it stood at the last answer.
void Window1::continueInterruptedRun(const InterruptedJournal& found) {
    const ContinuationView view{
        .started =
            [this](int method, const RunParameters& parameters, double firstOutput) {
                setSelectedMethod(methodButtonsOf(*this), method);
                showStart();
                if (method != kNoMethod) showRunParameters(parameters);
                StaticText4->setText(qText(nextOutputText(firstOutput)));
            },
        .answered =
            [this](const StepResult& step, int method) {
                if (session.isReady()) setSelectedMethod(methodButtonsOf(*this), method);
                showStep(step, Bells::silent);
            },
        .reset = [this] { showReset(); },
    };
    const std::optional<ContinuationRefusal> refusal = continueRun(
        session, found.path, found.journal, recordedStamp(found.journal.header.startedAt), view);
    showWhoseRun();
    showRunStateInCompanions();
    if (refusal) {
        std::string message = continuationRefusalMessage(found.path, *refusal);
        if (const auto problem = passOverJournal(settingsFile(), found.path)) {
            message += "\n\n" + *problem;
        }
        auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kContinueTitle),
                                    qText(message), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("ContinueRefusal"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->exec();
        activateWindow();
        return;
    }
    tellJournalFailure();
}

void Window1::tellRunIsFull() {
    QMessageBox::information(this, QStringLiteral("Run Full"), qText(runFullMessage()));
}

// Told once per run, without holding up the keys: the box opens beside the window, which keeps
// the keyboard, and the answers go on.
void Window1::tellJournalFailure() {
    const std::optional<std::string> message = session.takeJournalFailureMessage();
    if (!message) return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Run Journal"),
                                qText(*message), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("JournalMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void Window1::updatescreen(const StepResult& step) {
    StaticText4->setText(qText(step.nextOutput));
    // The history is updated, not written anew: the step's line is put in front of it.
    EditField2->insertAtStart(qText(step.historyLine));
}

void Window1::updateguides() {
    const PestRun& run = session.run();
    if (run.stepnum < PestRun::kFirstEstimateStep) return;
    const double estimate = run.estimate[static_cast<std::size_t>(run.stepnum)];
    struct GuideRow {
        const QComboBox* percentage;
        QLabel* value;
        QLabel* interval;
    };
    for (const GuideRow& row : {GuideRow{PopupMenu1, StaticText7, StaticText3},
                                GuideRow{PopupMenu2, StaticText8, StaticText23},
                                GuideRow{PopupMenu3, StaticText9, StaticText24}}) {
        const int percent = row.percentage->currentIndex();
        const GuideRowText guide = guideRowText(percent, estimate, run.stepnum, run.tables);
        row.value->setText(qText(guide.value));
        row.interval->setText(qText(guide.interval));
    }
}

void Window1::fillPercentages(QComboBox* popup, int initialPercent) {
    for (int percent = 0; percent <= kHighestPercent; ++percent) {
        popup->addItem(QString::number(percent) + QLatin1Char('%'));
    }
    popup->setCurrentIndex(initialPercent);
}

void Window1::PopupMenu1_Open() {
    fillPercentages(PopupMenu1, 80);
}
void Window1::PopupMenu2_Open() {
    fillPercentages(PopupMenu2, 100);
}
void Window1::PopupMenu3_Open() {
    fillPercentages(PopupMenu3, 120);
}
void Window1::PopupMenu1_Change() {
    updateguides();
    if (runBrowser_) runBrowser_->setGuidePercentages(guidePercentages());
}
void Window1::PopupMenu2_Change() {
    updateguides();
    if (runBrowser_) runBrowser_->setGuidePercentages(guidePercentages());
}
void Window1::PopupMenu3_Change() {
    updateguides();
    if (runBrowser_) runBrowser_->setGuidePercentages(guidePercentages());
}

std::array<int, 3> Window1::guidePercentages() const {
    return {PopupMenu1->currentIndex(), PopupMenu2->currentIndex(), PopupMenu3->currentIndex()};
}

RunBrowser* Window1::runBrowser() const {
    return runBrowser_.data();
}

void Window1::FileRuns_Action() {
    if (!runBrowser_) {
        runBrowser_ = new RunBrowser(journalFolder(), runListCache(), this, settingsFile());
        runBrowser_->setAttribute(Qt::WA_DeleteOnClose);
        // During a run, the answer keys pressed in the browser are answers of the run.
        keyboard_->addCompanion(runBrowser_);
    }
    showRunStateInCompanions();
    runBrowser_->setGuidePercentages(guidePercentages());
    runBrowser_->show();
    runBrowser_->raise();
    runBrowser_->activateWindow();
}

int Window1::selectedMethod() const {
    return selectedMethodOf(methodButtonsOf(*this));
}

void Window1::setMethodsEnabled(bool enabled) {
    for (QRadioButton* radio : methodButtonsOf(*this))
        radio->setEnabled(enabled);
}

void Window1::clickInTurn(QAbstractButton* button) {
    QPointer<QAbstractButton> target(button);
    pacer_.submitInTurn([this, target] {
        if (!target || !target->isEnabled()) return;
        if (quitting_ && opensAWindow(target)) return;
        target->click();
    });
}

// Whether clicking the button now would open a window: Print/Save, Prefs, and START of a method
// that asks for a motor threshold.
bool Window1::opensAWindow(const QAbstractButton* button) const {
    if (button == PushButton4 || button == PushButton6) return true;
    return button == PushButton1 && asksForMotorThreshold(selectedMethod());
}

// Quit ends the event loop at once; the key releases still waiting for their turn are then
// recorded in order, with the window already gone from the screen, without their pauses,
// clicks, bells or messages. Clicks waiting among them run too, unless they would open a
// window the ending program would close again at once.
void Window1::recordWaitingAnswers() {
    keyboard_->releaseWaitingKey();
    if (pacer_.waiting() == 0) return;
    hide();
    quitting_ = true;
    pacer_.finish();
    quitting_ = false;
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
    if (!firstPaintSeen_ && event->type() == QEvent::Paint && watched == centralWidget()) {
        // Right after the paint has reached the screen, not within it.
        firstPaintSeen_ = true;
        QTimer::singleShot(0, this, &Window1::finishStartUp);
    }
    if (event->type() != QEvent::MouseButtonRelease || pacer_.waiting() == 0) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // The release that would click the button now: the button lets it go without a click,
    // and the click comes in its turn, behind the answers waiting.
    if (button && mouse->button() == Qt::LeftButton && button->isDown() &&
        button->rect().contains(mouse->position().toPoint())) {
        button->setDown(false);
        clickInTurn(button);
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window1::closeEvent(QCloseEvent* event) {
    // The main window has no close button and closes only when the program quits.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace korvanel
