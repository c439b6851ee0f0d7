// The keys pressed during a run in the other windows of the program: in the output window an
// answer key is an answer of the run and every other key edits the report; every dialog that can
// be open during a run keeps the answer keys and says so. No answer key vanishes unseen. Real
// windows and real key events.

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

#include "details/details_dialog.h"
#include "display/window1.h"
#include "input/response_keyboard.h"
#include "journal/journal_reader.h"
#include "prefs/window2.h"
#include "report_window/window4.h"
#include "support/widget_test.h"
#include "ui/single_instance.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::chooseKeys;
using testing_support::click;
using testing_support::startRun;
using testing_support::waitForAnswers;

namespace {

// The output window Print/Save brought to the front, with the keyboard.
Window4* activeOutputWindow() {
    Window4* output = SingleInstance<Window4>::existing();
    if (!output) return nullptr;
    QApplication::setActiveWindow(output);
    if (!QTest::qWaitForWindowActive(output)) return nullptr;
    output->EditField1->setFocus();
    return output;
}

std::size_t journalAnswers(const Window1& w) {
    return readJournalFile(w.runSession().journal().path()).answerCount();
}

// What a dialog showed when an answer key was pressed in it.
struct KeptKey {
    bool pressed = false;
    bool noticeShown = false;
    QString notice;
};

// Gives `dialog` the keyboard and presses `key` in its focused control: the notice it shows is
// kept in `kept`.
void pressIn(QWidget* dialog, Qt::Key key, KeptKey& kept) {
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog)) return;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, key);
    kept.pressed = true;
    kept.noticeShown = QToolTip::isVisible();
    kept.notice = QToolTip::text();
}

}  // namespace

class AnswerKeysBesideTheRunTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outputWindowTakesTheAnswerKeysDuringARun();
    void dialogsKeepTheAnswerKeysAndSaySo_data();
    void dialogsKeepTheAnswerKeysAndSaySo();

private:
    testing_support::MainWindowFixture fixture_;
};

void AnswerKeysBesideTheRunTest::init() {
    QVERIFY(fixture_.setUp());
}

void AnswerKeysBesideTheRunTest::cleanup() {
    if (Window4* output = SingleInstance<Window4>::existing()) output->close();
    QToolTip::hideText();
    fixture_.tearDown();
}

// Print/Save mid-run brings the output window to the front: the answer keys pressed there are
// answers of the run (in the journal, not in the report), a line says so, and every other key
// edits the report. After Reset every key edits it.
void AnswerKeysBesideTheRunTest::outputWindowTakesTheAnswerKeysDuringARun() {
    Window1& w = fixture_.window();
    chooseKeys(w, [](ResponseKeys& keys) {
        keys.successkey = 'y';
        keys.failkey = 'n';
    });
    startRun(w, 2);
    for (char key : {'n', 'y'}) {
        QTest::keyClick(testing_support::keyTarget(w), key);
        QVERIFY(waitForAnswers(w));
    }
    QCOMPARE(w.runSession().run().stepnum, 2);

    click(w.PushButton4);  // Print/Save
    Window4* output = activeOutputWindow();
    QVERIFY(output);
    QVERIFY(output->AnswerKeysLine->isVisible());
    QVERIFY2(output->AnswerKeysLine->text().contains(QStringLiteral("Success = y Failure = n")),
             qPrintable(output->AnswerKeysLine->text()));
    const QString report = output->text();

    QTest::keyClick(output->EditField1, Qt::Key_Y);
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 3);
    QCOMPARE(output->text(), report);
    QTest::keyClicks(output->EditField1, QStringLiteral("ok"));
    QCOMPARE(output->text(), QStringLiteral("ok") + report);
    QTest::keyClick(output->EditField1, Qt::Key_N, Qt::ShiftModifier);  // Caps: "N" is "n"
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 4);
    QCOMPARE(output->text(), QStringLiteral("ok") + report);
    QCOMPARE(journalAnswers(w), std::size_t{4});
    QCOMPARE(w.EditField2->text().left(2), QStringLiteral("04"));

    // A second Print/Save reuses the window, which still takes the answers.
    click(w.PushButton4);
    output = activeOutputWindow();
    QVERIFY(output);
    QTest::keyClick(output->EditField1, Qt::Key_Y);
    QVERIFY(waitForAnswers(w));
    QCOMPARE(w.runSession().run().stepnum, 5);

    // After Reset the output window has every key again.
    click(w.PushButton3);
    QVERIFY(!output->AnswerKeysLine->isVisible());
    output = activeOutputWindow();
    QVERIFY(output);
    const QString before = output->text();
    QTest::keyClicks(output->EditField1, QStringLiteral("yn"));
    QVERIFY(waitForAnswers(w));
    QCOMPARE(output->text(), QStringLiteral("yn") + before);
    QCOMPARE(journalAnswers(w), std::size_t{5});
}

void AnswerKeysBesideTheRunTest::dialogsKeepTheAnswerKeysAndSaySo_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("details, read-only during the run") << "details";
    QTest::newRow("note on the run") << "note";
    QTest::newRow("take-back question") << "take back";
    QTest::newRow("preferences") << "prefs";
}

// A dialog open during a run keeps the answer keys: the key is no answer, now or when the dialog
// closes, it changes nothing in the dialog, and the dialog says that it kept it. The keys a
// dialog acts on (Escape here) still act.
void AnswerKeysBesideTheRunTest::dialogsKeepTheAnswerKeysAndSaySo() {
    QFETCH(QString, dialog);
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "ny");
    KeptKey kept;
    std::shared_ptr<bool> opened;
    const auto pressThenClose = [&kept](QWidget* open) {
        pressIn(open, Qt::Key_1, kept);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : open, Qt::Key_Escape);
    };
    if (dialog == QLatin1String("details")) {
        w.findChild<QAction*>(QStringLiteral("FileDetails"))->trigger();
        QPointer<DetailsDialog> details;
        QTRY_VERIFY((details = w.findChild<DetailsDialog*>()) && details->isVisible());
        QVERIFY(details->isReadOnly());
        pressThenClose(details);
        QTRY_VERIFY(!details || !details->isVisible());
    } else if (dialog == QLatin1String("prefs")) {
        opened = testing_support::whenModalOpens<Window2>([&kept](Window2* prefs) {
            const int bell = prefs->Slider2->value();
            prefs->Slider2->setFocus();
            pressIn(prefs, Qt::Key_1, kept);
            kept.pressed = kept.pressed && prefs->Slider2->value() == bell;
            click(prefs->PushButton5);  // Cancel
        });
        click(w.PushButton6);
    } else {
        opened = testing_support::whenModalOpens<QMessageBox>(pressThenClose);
        const char* item = dialog == QLatin1String("note") ? "FileNote" : "EditTakeBack";
        w.findChild<QAction*>(QString::fromLatin1(item))->trigger();
    }
    if (opened) QTRY_VERIFY(*opened);
    QVERIFY(kept.pressed);
    QVERIFY2(kept.noticeShown, qPrintable(dialog));
    QCOMPARE(kept.notice, ResponseKeyboard::keptKeyNotice(QStringLiteral("\"1\"")));
    QVERIFY(waitForAnswers(w));
    QTest::qWait(50);
    QCOMPARE(w.runSession().run().stepnum, 2);
    QCOMPARE(journalAnswers(w), std::size_t{2});

    // Back in the main window the key answers as always.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    answer(w, "y");
    QCOMPARE(w.runSession().run().stepnum, 3);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::AnswerKeysBesideTheRunTest)
#include "answer_keys_beside_the_run_test.moc"
