// The subject and session details in the main window: File > "Subject and Session…", the
// details remembered in the settings file, carried by each run's journal and report, read-only
// during a run, and never reached by the keys of a run.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "details/details_dialog.h"
#include "details/details_settings.h"
#include "display/window1.h"
#include "journal/journal_reader.h"
#include "journal/run_marks.h"
#include "report/report_text.h"
#include "report_window/window4.h"
#include "support/file_text.h"
#include "support/recording_clips.h"
#include "support/widget_test.h"
#include "ui/single_instance.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::click;
using testing_support::keyTarget;
using testing_support::startRun;
using testing_support::testSeams;

namespace {

QAction* detailsItem(Window1& w) {
    return w.menuBar()->findChild<QAction*>(QStringLiteral("FileDetails"));
}

// The dialog the window has open, once it has the keyboard (the offscreen platform has no
// window manager to give it); nullptr when none opened.
DetailsDialog* openDialog(Window1& w) {
    const QList<DetailsDialog*> open = w.findChildren<DetailsDialog*>();
    for (DetailsDialog* dialog : open) {
        if (!dialog->isVisible()) continue;
        QApplication::setActiveWindow(dialog);
        return QTest::qWaitForWindowActive(dialog) ? dialog : nullptr;
    }
    return nullptr;
}

// File > "Subject and Session…" chosen from the menu.
DetailsDialog* chooseDetails(Window1& w) {
    detailsItem(w)->trigger();
    return openDialog(w);
}

// Types the subject and the target muscle into the open dialog by keyboard and keeps them.
void typeSubjectAndMuscle(DetailsDialog& dialog, const QString& subject, const QString& muscle) {
    QLineEdit* field = qobject_cast<QLineEdit*>(dialog.field("subject"));
    QVERIFY(field);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    field->selectAll();
    QTest::keyClicks(field, subject);
    QTest::keyClick(field, Qt::Key_M, Qt::AltModifier);
    QWidget* muscleField = QApplication::focusWidget();
    QTest::keyClick(muscleField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(muscleField, muscle);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

std::filesystem::path settingsFileOf(const Window1& w) {
    return w.settingsFile();
}

constexpr LocalDateTime kMonday{2026, 12, 14, 8, 30, 0};
constexpr CalendarDay kSunday{2026, 12, 13};

// Seams whose clock says it is Monday morning.
Window1Seams mondaySeams() {
    Window1Seams seams = testSeams();
    seams.now = [] { return kMonday; };
    return seams;
}

// Subject S021, visit 2, muscle FDI, entered (or last confirmed) on `confirmed`.
void putDetails(const std::filesystem::path& file, std::optional<CalendarDay> confirmed) {
    RunDetails details;
    details.subject = "S021";
    details.session = "visit 2";
    details.muscle = "FDI";
    QCOMPARE(writeRunDetails(file, details), std::nullopt);
    if (confirmed) QCOMPARE(writeDetailsConfirmed(file, *confirmed), std::nullopt);
}

// Presses START with Return, as an operator does before a run, and lets the key be handled.
void pressStartByReturn(Window1& w) {
    QTest::keyClick(keyTarget(w), Qt::Key_Return);
    QVERIFY(testing_support::waitForAnswers(w));
}

// Watches for any modal window while `press` runs: it is closed again and counted.
int modalWindowsDuring(const std::function<void()>& press) {
    auto seen = std::make_shared<int>(0);
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [seen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++*seen;
            modal->close();
        }
    });
    watch.start();
    press();
    QTest::qWait(100);
    return *seen;
}

}  // namespace

class Window1DetailsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup();

    void theMenuItemHasAnAccessKeyAndNoShortcut();
    void detailsGoIntoTheNextRunsJournalAndReport();
    void duringARunTheDialogShowsTheRunsDetailsReadOnly();
    void keysTypedDuringARunNeverReachTheDialog();
    void theDetailsAreRememberedAcrossRestarts();
    void theSettingsAndTheCuesWaitForTheFirstPaint();
    void aSoundOutputThatCannotBeLoadedIsToldOnce();
    void detailsThatCannotBeSavedAreToldAndStillApply();
    void quitEndsTheRunsJournal_data();
    void quitEndsTheRunsJournal();
    void theTitleSaysWhoseRunItIs();
    void whoseRunIsShownInsideTheWindow();
    void detailsAreShownAsTextInTitleAndWindow();
    void aNewDaysFirstStartAsksOnce_data();
    void aNewDaysFirstStartAsksOnce();
    void noQuestionWithoutDetailsOrWhenConfirmedToday();
    void aNoteIsKeptWithTheRunAfterIt();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1DetailsTest::cleanup() {
    if (Window4* output = SingleInstance<Window4>::existing()) output->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture_.tearDown();
}

// Alt+F, then S: the operator reaches the dialog by keyboard; no key alone opens it.
void Window1DetailsTest::theMenuItemHasAnAccessKeyAndNoShortcut() {
    Window1& w = fixture_.window();
    QAction* item = detailsItem(w);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("&Subject and Session…"));
    QVERIFY(item->shortcut().isEmpty());
    QVERIFY(item->shortcuts().isEmpty());

    QTest::keyClick(keyTarget(w), Qt::Key_F, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_S);
    DetailsDialog* dialog = openDialog(w);
    QVERIFY(dialog);
    QVERIFY(!dialog->isReadOnly());
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.runSession().run().stepnum, 0);
}

// Typed between runs, the details are kept in the settings file and head the next run's
// journal and report. Reset ends the journal; answers after it follow the end line; the next
// START ends it again and begins the next file.
void Window1DetailsTest::detailsGoIntoTheNextRunsJournalAndReport() {
    Window1& w = fixture_.window();
    DetailsDialog* dialog = chooseDetails(w);
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S014"), QStringLiteral("FDI"));
    QCOMPARE(w.runSession().details.subject, std::string("S014"));
    QCOMPARE(w.runSession().details.muscle, std::string("FDI"));
    QCOMPARE(readRunDetails(settingsFileOf(w)).subject, std::string("S014"));

    startRun(w, 2);
    answer(w, "nyny");
    const std::filesystem::path first = w.runSession().journal().path();
    QVERIFY2(first.filename().string().starts_with("S014_"), first.c_str());
    Journal journal = readJournalFile(first);
    QVERIFY(!journal.isDamaged());
    QCOMPARE(journal.format, kJournalFormat);
    QVERIFY(journal.header.details == w.runSession().details);
    QCOMPARE(journal.answerCount(), std::size_t{4});
    QVERIFY(journal.interrupted());

    // The report states the result as the window shows it: estimate and interval with their
    // unit, answers, stage and the guide rows, each value also as the whole output to set; the
    // run's record comes between the details and the result, the signature lines last.
    click(w.PushButton4);
    const QString report = w.lastReport();
    const QString guides =
        QStringLiteral("Guide 80%: %1 (set %2), %3\r\nGuide 100%: %4 (set %5), %6\r\n")
            .arg(w.StaticText7->text(), QString::number(qRound(w.StaticText7->text().toDouble())),
                 w.StaticText3->text(), w.StaticText8->text(),
                 QString::number(qRound(w.StaticText8->text().toDouble())), w.StaticText23->text());
    const QString unit = QStringLiteral(" %MSO\r\n");
    const qsizetype details = report.indexOf(QStringLiteral(
        "SUBJECT AND SESSION:\r\nSubject: S014\r\nTarget muscle: FDI\r\n\r\nRUN:\r\n"));
    const qsizetype result = report.indexOf(
        QStringLiteral("RESULT:\r\n") + QString::fromLatin1(kReportUnitLine) +
        QStringLiteral("\r\n") + w.StaticText1->text() + unit + w.StaticText2->text() + unit);
    const qsizetype answers =
        report.indexOf(QStringLiteral("\r\nAnswers: 4\r\nStage reached: none\r\n") + guides);
    const qsizetype history = report.indexOf(QStringLiteral("\r\n\r\nHISTORY:\r\n\r\n") +
                                             QString::fromLatin1(kReportHistoryColumnsWithSet) +
                                             QStringLiteral("\r\n04  "));
    const qsizetype signature = report.indexOf(QStringLiteral("Operator's name: "));
    QVERIFY2(details >= 0 && result > details && answers > result && history > answers &&
                 signature > history,
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Journal: ") +
                             QString::fromStdString(first.filename().string())),
             qPrintable(report));

    click(w.PushButton3);  // Reset
    journal = readJournalFile(first);
    QVERIFY(journal.ended());
    QCOMPARE(journal.segments.back().end->why, std::string("reset"));
    answer(w, "y");  // after Reset: step 1 of the same trial log, into the same file
    QVERIFY(readJournalFile(first).interrupted());

    // Changed after Reset, the details wait for the next START; the report stays the run's.
    dialog = chooseDetails(w);
    QVERIFY(dialog);
    QVERIFY(!dialog->isReadOnly());
    typeSubjectAndMuscle(*dialog, QStringLiteral("S015"), QStringLiteral("APB"));
    click(w.PushButton4);
    QVERIFY(w.lastReport().contains(QStringLiteral("Subject: S014\r\n")));

    startRun(w, 2);
    journal = readJournalFile(first);
    QVERIFY(!journal.isDamaged());
    QCOMPARE(journal.segments.size(), std::size_t{2});
    QCOMPARE(journal.segments[0].rows.size(), std::size_t{4});
    QCOMPARE(journal.segments[1].rows.size(), std::size_t{1});
    QVERIFY(journal.ended());
    QCOMPARE(journal.segments.back().end->why, std::string("start"));
    QVERIFY(w.runSession().journal().path().filename().string().starts_with("S015_"));
    QCOMPARE(readJournalFile(w.runSession().journal().path()).header.details.muscle,
             std::string("APB"));
}

void Window1DetailsTest::duringARunTheDialogShowsTheRunsDetailsReadOnly() {
    Window1& w = fixture_.window();
    DetailsDialog* dialog = chooseDetails(w);
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S014"), QStringLiteral("FDI"));
    startRun(w, 2);
    answer(w, "ny");
    QVERIFY(w.runSession().isUnderWay());

    dialog = chooseDetails(w);
    QVERIFY(dialog);
    QVERIFY(dialog->isReadOnly());
    QVERIFY(dialog->runNote->isVisible());
    QVERIFY(dialog->details() == w.runSession().runDetails());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("S099"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(w.runSession().runDetails().subject, std::string("S014"));
    QCOMPARE(w.runSession().details.subject, std::string("S014"));
    QCOMPARE(readRunDetails(settingsFileOf(w)).subject, std::string("S014"));

    // While it was open, the window took no answer; afterwards it does again.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    answer(w, "y");
    QCOMPARE(w.runSession().run().stepnum, 3);

    click(w.PushButton3);
    dialog = chooseDetails(w);
    QVERIFY(dialog);
    QVERIFY(!dialog->isReadOnly());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

// Every key an operator can type during a run, alone and with Shift: none opens the dialog or
// reaches it; the answer keys still answer.
void Window1DetailsTest::keysTypedDuringARunNeverReachTheDialog() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    const auto expectNoDialog = [&w](const QString& typed) {
        QVERIFY(testing_support::waitForAnswers(w));
        QVERIFY2(w.findChildren<DetailsDialog*>().isEmpty(), qPrintable(typed));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    };
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        for (char c = ' '; c <= '~'; ++c) {
            QTest::keyClick(keyTarget(w), c, modifiers);
            expectNoDialog(QString(QLatin1Char(c)));
        }
        for (const Qt::Key key :
             {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete,
              Qt::Key_Left, Qt::Key_Up, Qt::Key_F1, Qt::Key_F10, Qt::Key_Menu}) {
            QTest::keyClick(keyTarget(w), key, modifiers);
            expectNoDialog(QKeySequence(key).toString());
        }
    }
    // "0" and "1" were answers, alone and with Shift (the test types the character as it
    // stands); every other key meant nothing.
    QCOMPARE(w.runSession().run().stepnum, 4);
    QVERIFY(w.runSession().details == RunDetails{});
}

void Window1DetailsTest::theDetailsAreRememberedAcrossRestarts() {
    DetailsDialog* dialog = chooseDetails(fixture_.window());
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S021"), QStringLiteral("ADM"));
    QVERIFY(fixture_.reopen(testSeams()));
    Window1& w = fixture_.window();
    QCOMPARE(w.runSession().details.subject, std::string("S021"));
    QCOMPARE(w.runSession().details.muscle, std::string("ADM"));
    dialog = chooseDetails(w);
    QVERIFY(dialog);
    QVERIFY(dialog->details() == w.runSession().details);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

// What the first paint does not need comes right after it: the window is built without reading
// the settings file or loading a clip, and once it has been painted both are done without a
// key, a click or the preferences' reading.
void Window1DetailsTest::theSettingsAndTheCuesWaitForTheFirstPaint() {
    Window1Seams seams = testSeams();
    RunDetails remembered;
    remembered.subject = "S040";
    remembered.muscle = "APB";
    QVERIFY(!writeRunDetails(seams.settingsFile, remembered));
    testing_support::Recorder recorder;
    seams.clips = testing_support::recordingLoader(recorder);
    Window1 w(seams);
    QVERIFY(w.runSession().details == RunDetails{});
    QVERIFY(recorder.loads.empty());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.runSession().details == remembered);
    QCOMPARE(recorder.loads, (std::vector<QString>{kClickClip, kBellClip}));
    QVERIFY(w.Timer5->isActive());  // the preferences are still to be read
}

// The sound output cannot be loaded: once the start-up's preferences are read, the operator
// reads why, once, in one message; the runs go on without sound.
void Window1DetailsTest::aSoundOutputThatCannotBeLoadedIsToldOnce() {
    const QString why = QStringLiteral("No sound: /usr/lib/korvanel/sound-output.so: <b>gone</b>");
    int asked = 0;
    Window1Seams seams = testSeams();
    seams.soundProblem = [&asked, why]() -> std::optional<QString> {
        ++asked;
        return why;
    };
    testing_support::ModalDriver driver;
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    QTRY_COMPARE_WITH_TIMEOUT(driver.messages.size(), 1, 5000);
    QCOMPARE(driver.messages[0], why);
    QVERIFY(!w.Timer5->isActive());
    startRun(w, 2);
    answer(w, "nyn");
    QCOMPARE(w.runSession().run().stepnum, 3);
    QTest::qWait(1200);  // past another second: nothing more is told
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(asked, 1);
    QVERIFY(!driver.timedOut);
}

// A settings file whose folder is a regular file (which stops root too): the operator is told,
// naming the file, and the details still head the next run.
void Window1DetailsTest::detailsThatCannotBeSavedAreToldAndStillApply() {
    QFile blocker(QStringLiteral("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Window1Seams seams = testSeams();
    seams.settingsFile =
        QDir::current().filePath(QStringLiteral("blocker/korvanel.conf")).toStdString();
    QVERIFY(fixture_.reopen(seams));
    Window1& w = fixture_.window();
    DetailsDialog* dialog = chooseDetails(w);
    QVERIFY(dialog);
    testing_support::ModalDriver driver;
    typeSubjectAndMuscle(*dialog, QStringLiteral("S030"), QStringLiteral("FDI"));
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(driver.messages[0].contains(QString::fromStdString(seams.settingsFile.string())));
    QVERIFY(!driver.timedOut);
    startRun(w, 2);
    QCOMPARE(readJournalFile(w.runSession().journal().path()).header.details.subject,
             std::string("S030"));
}

void Window1DetailsTest::quitEndsTheRunsJournal_data() {
    QTest::addColumn<QString>("by");
    QTest::newRow("Quit") << "Quit";
    QTest::newRow("File > Quit") << "FileQuit";
    QTest::newRow("Ctrl+Q") << "Ctrl+Q";
}

void Window1DetailsTest::quitEndsTheRunsJournal() {
    QFETCH(QString, by);
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nyn");
    QCOMPARE(testing_support::quitBy(w, by), 0);

    const Journal journal = readJournalFile(w.runSession().journal().path());
    QVERIFY(!journal.isDamaged());
    QCOMPARE(journal.answerCount(), std::size_t{3});
    QVERIFY(journal.ended());
    QCOMPARE(journal.segments.back().end->why, std::string("quit"));
}

// The title keeps its specified text and says whose run it is: the details the next START
// takes, and during a run the run's own.
void Window1DetailsTest::theTitleSaysWhoseRunItIs() {
    Window1& w = fixture_.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — no subject"));
    DetailsDialog* dialog = chooseDetails(w);
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S021"), QStringLiteral("FDI"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — S021"));
    startRun(w, 2);
    answer(w, "y");
    click(w.PushButton3);  // Reset
    dialog = chooseDetails(w);
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S022"), QStringLiteral("APB"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — S022"));

    putDetails(settingsFileOf(w), CalendarDay{2026, 12, 14});
    QVERIFY(fixture_.reopen(mondaySeams()));
    QCOMPARE(fixture_.window().windowTitle(),
             QStringLiteral("Adaptive PEST Procedure — S021, session visit 2"));
}

// Whose run it is shows inside the window too (a kiosk or a tiling desktop hides the title):
// the details the next START takes between runs, the run's own during a run.
void Window1DetailsTest::whoseRunIsShownInsideTheWindow() {
    Window1& w = fixture_.window();
    QTRY_COMPARE(w.WhoseRunLine->text(), QStringLiteral("Next run: no subject"));
    QVERIFY(w.WhoseRunLine->isVisible());
    QCOMPARE(w.WhoseRunLine->geometry(), QRect(400, 2, 430, 25));
    DetailsDialog* dialog = chooseDetails(w);
    QVERIFY(dialog);
    typeSubjectAndMuscle(*dialog, QStringLiteral("S021"), QStringLiteral("FDI"));
    QCOMPARE(w.WhoseRunLine->text(), QStringLiteral("Next run: S021"));
    startRun(w, 2);
    QCOMPARE(w.WhoseRunLine->text(), QStringLiteral("This run: S021"));
    click(w.PushButton3);  // Reset
    QCOMPARE(w.WhoseRunLine->text(), QStringLiteral("Next run: S021"));

    // A subject as long as a detail may be is cut to the strip; the whole line stays readable
    // in its tooltip and for a screen reader.
    RunDetails details;
    details.subject = std::string(200, 'S');
    details.session = "visit 2";
    QCOMPARE(writeRunDetails(settingsFileOf(w), details), std::nullopt);
    QVERIFY(fixture_.reopen(testSeams()));
    Window1& again = fixture_.window();
    QTRY_VERIFY(again.WhoseRunLine->toolTip().endsWith(QStringLiteral(", session visit 2")));
    QVERIFY(again.WhoseRunLine->fontMetrics().horizontalAdvance(again.WhoseRunLine->text()) <=
            again.WhoseRunLine->width());
    QCOMPARE(again.WhoseRunLine->accessibleName(), again.WhoseRunLine->toolTip());
}

// A detail holding control characters or a mark that turns the text's direction (typed,
// pasted or put into the settings file) is shown as text: escaped, as korvanel-runs shows it,
// in the title and inside the window.
void Window1DetailsTest::detailsAreShownAsTextInTitleAndWindow() {
    RunDetails details;
    details.subject =
        "S\x1b]0;owned\x07"
        "021";
    details.session =
        "visit\n2\xe2\x80\xae"
        "evil";
    const std::filesystem::path file = settingsFileOf(fixture_.window());
    QCOMPARE(writeRunDetails(file, details), std::nullopt);
    QCOMPARE(writeDetailsConfirmed(file, calendarDayOf(localNow())), std::nullopt);
    QVERIFY(fixture_.reopen(testSeams()));
    Window1& w = fixture_.window();
    const QString shown = QStringLiteral(R"(S\x1b]0;owned\x07021, session visit\n2\u202eevil)");
    QTRY_COMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — ") + shown);
    QCOMPARE(w.WhoseRunLine->toolTip(), QStringLiteral("Next run: ") + shown);
    startRun(w, 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — ") + shown);
    for (const QString& text : {w.windowTitle(), w.WhoseRunLine->text()}) {
        for (const QChar c : text) {
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0x202E,
                     qPrintable(text));
        }
    }
}

void Window1DetailsTest::aNewDaysFirstStartAsksOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Return keeps them") << "Return";
    QTest::newRow("Escape cancels START") << "Escape";
    QTest::newRow("Change… opens the details") << "Change";
}

// Details entered on Sunday, START on Monday: asked once, naming the details in full.
void Window1DetailsTest::aNewDaysFirstStartAsksOnce() {
    QFETCH(QString, how);
    putDetails(settingsFileOf(fixture_.window()), kSunday);
    QVERIFY(fixture_.reopen(mondaySeams()));
    Window1& w = fixture_.window();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    auto asked = std::make_shared<QString>();
    auto buttons = std::make_shared<QStringList>();
    testing_support::whenModalOpens<QMessageBox>([asked, buttons, how](QMessageBox* box) {
        *asked = box->text();
        for (QAbstractButton* button : box->buttons())
            *buttons << button->text();
        if (how == QLatin1String("Change")) {
            testing_support::whenModalOpens<DetailsDialog>([](DetailsDialog* dialog) {
                QLineEdit* field = qobject_cast<QLineEdit*>(dialog->field("subject"));
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("S030"));
                QTest::keyClick(field, Qt::Key_Return);
            });
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("ChangeDetailsButton")),
                              Qt::LeftButton);
            return;
        }
        QTest::keyClick(box, how == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Escape);
    });
    pressStartByReturn(w);
    QTRY_VERIFY(!asked->isEmpty());
    QCOMPARE(asked->section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Subject S021, session visit 2 — entered on 13 December."));
    QVERIFY(asked->contains(QStringLiteral("\nTarget muscle: FDI")));
    QVERIFY(buttons->contains(QStringLiteral("Keep them for this run")));
    QVERIFY(buttons->contains(QStringLiteral("Change…")));

    if (how == QLatin1String("Escape")) {
        QVERIFY(w.runSession().isReady());
        QVERIFY(w.PushButton1->isEnabled());
        QVERIFY(!std::filesystem::exists("runs"));
        QCOMPARE(readDetailsConfirmed(settingsFileOf(w)), std::optional<CalendarDay>(kSunday));
        return;
    }
    QTRY_VERIFY(w.runSession().isUnderWay());
    const std::string subject = how == QLatin1String("Change") ? "S030" : "S021";
    QCOMPARE(w.runSession().runDetails().subject, subject);
    QCOMPARE(readJournalFile(w.runSession().journal().path()).header.details.subject, subject);
    QCOMPARE(readDetailsConfirmed(settingsFileOf(w)),
             std::optional<CalendarDay>(CalendarDay{2026, 12, 14}));
    QCOMPARE(w.windowTitle(), QStringLiteral("Adaptive PEST Procedure — ") +
                                  QString::fromStdString(subject) +
                                  QStringLiteral(", session visit 2"));

    // Once a day: the next START asks nothing.
    click(w.PushButton3);
    QCOMPARE(modalWindowsDuring([&w] { pressStartByReturn(w); }), 0);
    QVERIFY(w.runSession().isUnderWay());
}

void Window1DetailsTest::noQuestionWithoutDetailsOrWhenConfirmedToday() {
    QVERIFY(fixture_.reopen(mondaySeams()));
    QCOMPARE(modalWindowsDuring([this] { pressStartByReturn(fixture_.window()); }), 0);
    QVERIFY(fixture_.window().runSession().isUnderWay());
    click(fixture_.window().PushButton3);  // Reset: the run ends, nothing to continue

    putDetails(settingsFileOf(fixture_.window()), CalendarDay{2026, 12, 14});
    QVERIFY(fixture_.reopen(mondaySeams()));
    QCOMPARE(modalWindowsDuring([this] { pressStartByReturn(fixture_.window()); }), 0);
    QVERIFY(fixture_.window().runSession().isUnderWay());
    QCOMPARE(fixture_.window().runSession().runDetails().subject, std::string("S021"));
}

// File > Note on the Run…: after Reset, a note typed for the run is kept beside its journal.
void Window1DetailsTest::aNoteIsKeptWithTheRunAfterIt() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "nyny");
    const std::filesystem::path journal = w.runSession().journal().path();
    click(w.PushButton3);  // Reset
    const std::string before = testing_support::fileText(journal);
    {
        testing_support::ModalDriver driver;
        driver.then<QInputDialog>([](QInputDialog* dialog) {
            auto* text = dialog->findChild<QPlainTextEdit*>();
            QVERIFY(text);
            QTest::keyClicks(text, QStringLiteral("subject sneezed at step 3"));
            dialog->done(QDialog::Accepted);
        });
        w.menuBar()->findChild<QAction*>(QStringLiteral("FileNote"))->trigger();
    }
    QCOMPARE(readMarks(journal).marks.note, std::string("subject sneezed at step 3"));
    // The journal's rows and end line stay as they were.
    QCOMPARE(testing_support::fileText(journal), before);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1DetailsTest)
#include "window1_details_test.moc"
