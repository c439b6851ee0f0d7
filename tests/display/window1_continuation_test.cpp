// Continuing an interrupted run in the main window: offered once the start-up preferences are
// read, it shows exactly the window the uninterrupted run showed (history, readouts, guide rows,
// graph pixels, stage colours without bells, START and the methods locked) and goes on into the
// same journal; declined, the journal stays as it is and is never offered again; a journal that
// disagrees with its answers is refused with the line named.

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "display/canvas.h"
#include "display/text_area.h"
#include "display/window1.h"
#include "format/number_text.h"
#include "journal/journal_reader.h"
#include "support/file_text.h"
#include "support/recording_clips.h"
#include "support/widget_test.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::kCancel;
using testing_support::openMainWindow;
using testing_support::readouts;
using testing_support::Recorder;
using testing_support::recordingLoader;
using testing_support::startRun;
using testing_support::testSeams;

namespace {

using testing_support::fileText;

namespace fs = std::filesystem;

// The seams of the restarted program: the journals of "crashed", its own settings file.
Window1Seams restartSeams() {
    Window1Seams seams = testSeams();
    seams.journalFolder = QDir::current().filePath(QStringLiteral("crashed")).toStdString();
    seams.settingsFile = QDir::current().filePath(QStringLiteral("restart.conf")).toStdString();
    return seams;
}

// The crash: the running window's journal as it stands, in the restarted program's folder.
fs::path crash(const Window1& running) {
    const fs::path folder = restartSeams().journalFolder;
    fs::create_directories(folder);
    const fs::path copy = folder / running.runSession().journal().path().filename();
    fs::copy_file(running.runSession().journal().path(), copy);
    return copy;
}

// A journal's text without the time of each answer (its last column, the one thing a run and
// its continuation do not share), after checking that the times never go back.
std::string withoutTimes(const std::string& text) {
    std::string kept;
    long long previous = -1;
    bool timesInOrder = true;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        const std::size_t comma = line.rfind(',');
        if (!line.starts_with('#') && comma != std::string::npos) {
            const std::string time = line.substr(comma + 1);
            if (time != "time_ms") {
                const long long value = std::stoll(time);
                timesInOrder = timesInOrder && value >= previous;
                previous = value;
            }
            line.erase(comma);
        }
        kept += line + "\n";
        begin = end + 1;
    }
    return timesInOrder ? kept : "times go back:\n" + kept;
}

void writeFile(const fs::path& path, const std::string& text) {
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text.data(), qint64(text.size())), qint64(text.size()));
}

QAbstractButton* buttonNamed(const QMessageBox& box, const char* name) {
    return box.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// What the restarted program was asked, and what the refusal said, if one came.
struct Restart {
    std::unique_ptr<Window1> window;
    QString offer;
    QString refusal;
    QStringList told;  // every other message box, in order (the refusal is the last)
    bool offered = false;
};

// How the offer is answered.
using Answer = std::function<void(QMessageBox& offer)>;

// Clicks the offer's button `name` ("ContinueButton" or "LeaveButton").
Answer clicking(const char* name) {
    return
        [name](QMessageBox& offer) { QTest::mouseClick(buttonNamed(offer, name), Qt::LeftButton); };
}

// Restarts the program; when it offers the run, `answer` answers, and a refusal that follows is
// read and closed. Both boxes come while the window opens: the offer follows the start-up
// reading of the preferences.
Restart restart(const Answer& answer, const Window1Seams& seams = restartSeams()) {
    Restart result;
    QPointer<QMessageBox> handled;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == handled || !box->isVisible()) return;
        handled = box;
        QPointer<QMessageBox> target = box;
        Answer act;
        if (box->objectName() == QLatin1String("ContinueOffer")) {
            result.offered = true;
            result.offer = box->text();
            act = answer;
        } else {
            result.refusal = box->text();
            result.told << box->text();
            act = [](QMessageBox& refusal) {
                QTest::mouseClick(refusal.button(QMessageBox::Ok), Qt::LeftButton);
            };
        }
        // Answered outside this slot, so the box's own event loop ends as for an operator.
        QTimer::singleShot(0, box, [target, act] {
            if (target) act(*target);
        });
    });
    poll.start();
    result.window = openMainWindow(seams);
    return result;
}

// Everything the window shows of a run, for comparing two windows.
void compareWindows(Window1& continued, Window1& uninterrupted) {
    QCOMPARE(readouts(continued), readouts(uninterrupted));
    QCOMPARE(continued.pictureBuffer(), uninterrupted.pictureBuffer());
    QCOMPARE(continued.Canvas1->grab().toImage(), uninterrupted.Canvas1->grab().toImage());
    QCOMPARE(continued.PushButton1->isEnabled(), uninterrupted.PushButton1->isEnabled());
    QCOMPARE(continued.selectedMethod(), uninterrupted.selectedMethod());
    for (int m = 1; m <= 4; ++m) {
        QCOMPARE(testing_support::methodButton(continued, m)->isEnabled(),
                 testing_support::methodButton(uninterrupted, m)->isEnabled());
    }
    QCOMPARE(continued.EditField8->text(), uninterrupted.EditField8->text());
    QCOMPARE(continued.EditField9->text(), uninterrupted.EditField9->text());
    QCOMPARE(continued.EditField10->text(), uninterrupted.EditField10->text());
    QCOMPARE(continued.EditField8->isReadOnly(), uninterrupted.EditField8->isReadOnly());
    QCOMPARE(continued.runSession().run().stepnum, uninterrupted.runSession().run().stepnum);
    QCOMPARE(continued.runSession().run().mybeep, uninterrupted.runSession().run().mybeep);
    QCOMPARE(continued.runSession().isUnderWay(), uninterrupted.runSession().isUnderWay());
}

}  // namespace

class Window1ContinuationTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void continuedRunIsTheUninterruptedRun_data();
    void continuedRunIsTheUninterruptedRun();
    void declinedRunIsLeftAndNeverOfferedAgain();
    void editedEstimateIsRefusedWithItsLine();
    void truncatedLastLineIsDroppedAndSaid();
    void runEndedByQuitIsNotOffered();
    void offerIsAnsweredByKeyboard();
    void leaveItThatCannotBeKeptIsTold();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1ContinuationTest::continuedRunIsTheUninterruptedRun_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");   // the motor threshold of methods 3 and 4
    QTest::addColumn<QString>("before");  // answers before the crash; "|" is Reset
    QTest::addColumn<QString>("after");
    QTest::newRow("method 1 killed at step 17") << 1 << QString() << "nyynnyynynyynnyny"
                                                << "yynnyny";
    QTest::newRow("method 3 from 50") << 3 << "50"
                                      << "ynnyynynyynnynyyn"
                                      << "nnyy";
    QTest::newRow("method 4 cancelled, at step 3") << 4 << kCancel << "nyn"
                                                   << "yyny";
    QTest::newRow("method 2, Reset, two answers") << 2 << QString() << "nynynynynynyny|yn"
                                                  << "ny";
}

// One window answers without interruption; a copy of its journal, taken at the crash, is
// continued by a restarted program. Both must show the same, and after the remaining answers
// give the same report and the same journal.
void Window1ContinuationTest::continuedRunIsTheUninterruptedRun() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, after);
    Window1& uninterrupted = fixture_.window();
    startRun(uninterrupted, method, typed);
    const QStringList parts = before.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) QTest::mouseClick(uninterrupted.PushButton3, Qt::LeftButton);
        answer(uninterrupted, parts[i].toLatin1().constData());
    }
    const fs::path journal = crash(uninterrupted);

    Recorder recorder;
    Window1Seams seams = restartSeams();
    seams.clips = recordingLoader(recorder);
    Restart restarted = restart(clicking("ContinueButton"), seams);
    QVERIFY(restarted.window);
    QVERIFY(restarted.offered);
    QVERIFY(restarted.refusal.isEmpty());
    Window1& continued = *restarted.window;
    QVERIFY(QTest::qWaitForWindowActive(&continued));
    compareWindows(continued, uninterrupted);
    QCOMPARE(recorder.clicksSoFar(), 0);  // the answers given again are silent
    QCOMPARE(recorder.bellsSoFar(), 0);

    answer(uninterrupted, after.toLatin1().constData());
    answer(continued, after.toLatin1().constData());
    compareWindows(continued, uninterrupted);
    QCOMPARE(recorder.clicksSoFar(), after.size());

    QTest::mouseClick(uninterrupted.PushButton4, Qt::LeftButton);
    const QString report = uninterrupted.lastReport();
    QTest::mouseClick(continued.PushButton4, Qt::LeftButton);
    // The same START second, the same long forms; and where the run was interrupted.
    const QString interruptedAt =
        QStringLiteral("Continued after an interruption at step %1\r\n\r\n")
            .arg(parts.back().size());
    QString continuedReport = continued.lastReport();
    QVERIFY2(continuedReport.contains(interruptedAt), qPrintable(continuedReport));
    continuedReport.remove(interruptedAt);
    QCOMPARE(continuedReport, report);
    QCOMPARE(withoutTimes(fileText(journal)),
             withoutTimes(fileText(uninterrupted.runSession().journal().path())));
    QCOMPARE(continued.runSession().journal().path(), journal);
}

void Window1ContinuationTest::declinedRunIsLeftAndNeverOfferedAgain() {
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "nyny");
    const fs::path journal = crash(fixture_.window());
    const std::string before = fileText(journal);

    Restart declined = restart(clicking("LeaveButton"));
    QVERIFY(declined.window);
    QVERIFY(declined.offered);
    QVERIFY(declined.offer.contains(QStringLiteral("Steps so far: 4")));
    QVERIFY(declined.offer.contains(QString::fromStdString(journal.string())));
    Window1& w = *declined.window;
    QVERIFY(w.runSession().isUntouched());
    QVERIFY(w.PushButton1->isEnabled());
    QCOMPARE(w.StaticText4->text(), QStringLiteral("XX"));
    QCOMPARE(fileText(journal), before);
    declined.window.reset();

    Restart again = restart(clicking("ContinueButton"));
    QVERIFY(again.window);
    QVERIFY(!again.offered);
    QVERIFY(again.window->runSession().isUntouched());
    QCOMPARE(fileText(journal), before);
}

void Window1ContinuationTest::editedEstimateIsRefusedWithItsLine() {
    startRun(fixture_.window(), 1);
    answer(fixture_.window(), "nyynnyy");
    const fs::path journal = crash(fixture_.window());
    const Journal read = readJournalFile(journal);
    const JournalRow& sixth = read.segments.at(0).rows.at(5);
    std::string text = fileText(journal);
    const std::string estimate = "," + numberText(sixth.estimate) + ",";
    const std::size_t at = text.find(estimate, text.find("\n6,"));
    QVERIFY(at != std::string::npos);
    text.replace(at, estimate.size(), "," + numberText(sixth.estimate + 0.5) + ",");
    writeFile(journal, text);

    Restart refused = restart(clicking("ContinueButton"));
    QVERIFY(refused.window);
    QVERIFY(refused.offered);
    QVERIFY2(refused.refusal.contains(QStringLiteral("Line %1: the estimate is ").arg(sixth.line)),
             qPrintable(refused.refusal));
    Window1& w = *refused.window;
    QVERIFY(w.runSession().isUntouched());
    QVERIFY(w.PushButton1->isEnabled());
    QVERIFY(w.RadioButton1->isEnabled());
    QCOMPARE(w.StaticText4->text(), QStringLiteral("XX"));
    QCOMPARE(w.EditField2->text(), QString());
    QCOMPARE(fileText(journal), text);
    refused.window.reset();

    Restart again = restart(clicking("ContinueButton"));
    QVERIFY(!again.offered);
}

void Window1ContinuationTest::truncatedLastLineIsDroppedAndSaid() {
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "nynyn");
    const fs::path journal = crash(fixture_.window());
    writeFile(journal, fileText(journal) + "6,52.5,53,1,4");

    Restart continued = restart(clicking("ContinueButton"));
    QVERIFY(continued.window);
    QVERIFY2(continued.offer.contains(QStringLiteral("cut short")), qPrintable(continued.offer));
    QVERIFY(continued.offer.contains(QStringLiteral("Steps so far: 5")));
    compareWindows(*continued.window, fixture_.window());
    QCOMPARE(fileText(journal), fileText(fixture_.window().runSession().journal().path()));
    answer(fixture_.window(), "y");
    answer(*continued.window, "y");
    QCOMPARE(withoutTimes(fileText(journal)),
             withoutTimes(fileText(fixture_.window().runSession().journal().path())));
}

void Window1ContinuationTest::runEndedByQuitIsNotOffered() {
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "ny");
    fixture_.window().endJournalAtQuit();  // what Quit leaves in the journal
    crash(fixture_.window());
    Restart restarted = restart(clicking("ContinueButton"));
    QVERIFY(restarted.window);
    QVERIFY(!restarted.offered);
    QVERIFY(restarted.window->runSession().isUntouched());
}

// Return continues (the default button), Escape leaves the run; each button says what it does
// to a screen reader.
void Window1ContinuationTest::offerIsAnsweredByKeyboard() {
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "nyny");
    const fs::path journal = crash(fixture_.window());
    const std::string before = fileText(journal);
    QStringList descriptions;
    const auto pressing = [&descriptions](Qt::Key key) {
        return [&descriptions, key](QMessageBox& offer) {
            for (const char* name : {"ContinueButton", "LeaveButton"})
                descriptions << buttonNamed(offer, name)->accessibleDescription();
            QTest::keyClick(&offer, key);
        };
    };

    Restart left = restart(pressing(Qt::Key_Escape));
    QVERIFY(left.offered);
    QVERIFY(left.window->runSession().isUntouched());
    QCOMPARE(fileText(journal), before);
    QCOMPARE(descriptions.size(), 2);
    for (const QString& description : descriptions)
        QVERIFY(!description.isEmpty());
    left.window.reset();

    // Another interrupted run, continued with Return.
    fixture_.window().endJournalAtQuit();
    QTest::mouseClick(fixture_.window().PushButton3, Qt::LeftButton);
    QTest::qWait(1100);  // a journal of its own: another start second
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "ynyn");
    crash(fixture_.window());
    Restart continued = restart(pressing(Qt::Key_Return));
    QVERIFY(continued.offered);
    QCOMPARE(continued.window->runSession().run().stepnum, 4);
    compareWindows(*continued.window, fixture_.window());
}

// A settings file that cannot be written (a folder in its place) is told once at the start,
// and "Leave It" says that the run will be offered again, as it then is.
void Window1ContinuationTest::leaveItThatCannotBeKeptIsTold() {
    startRun(fixture_.window(), 2);
    answer(fixture_.window(), "nyny");
    const fs::path journal = crash(fixture_.window());
    const fs::path settings = restartSeams().settingsFile;
    fs::remove(settings);
    fs::create_directory(settings);

    Restart declined = restart(clicking("LeaveButton"));
    QVERIFY(declined.window);
    QVERIFY(declined.offered);
    QTRY_COMPARE(declined.told.size(), 2);
    const QString path = QString::fromStdString(settings.string());
    QVERIFY2(declined.told[0].contains(path), qPrintable(declined.told[0]));
    QVERIFY2(declined.told[0].contains(QStringLiteral("Is a directory")),
             qPrintable(declined.told[0]));
    QVERIFY2(declined.told[1].contains(path), qPrintable(declined.told[1]));
    QVERIFY2(declined.told[1].contains(QStringLiteral("offered again")),
             qPrintable(declined.told[1]));
    QVERIFY(declined.window->runSession().isUntouched());
    declined.window.reset();

    Restart again = restart(clicking("LeaveButton"));
    QVERIFY(again.window);
    QVERIFY(again.offered);
    QVERIFY(fs::is_directory(settings));
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1ContinuationTest)
#include "window1_continuation_test.moc"
