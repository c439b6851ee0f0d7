// Edit > Take Back Last Answer in the main window, chosen with the mouse and confirmed or
// declined with the keyboard: the window then shows the run as it stood before that answer,
// and the run goes on as one that never had it.

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::readouts;
using testing_support::Readouts;
using testing_support::shownOnCanvas;
using testing_support::startRun;
using testing_support::whenModalOpens;

namespace {

// What the window shows of a run: every readout with its colour, and the graph.
struct Shown {
    Readouts texts;
    QImage graph;
    bool operator==(const Shown&) const = default;
};

Shown shown(const Window1& w) {
    return {readouts(w), shownOnCanvas(w)};
}

// Chooses Edit > Take Back Last Answer with the mouse; `key` answers the box it opens (its text
// is kept in `asked`). False when the menu or the box did not open.
bool chooseTakeBack(Window1& w, Qt::Key key, QString* asked = nullptr) {
    QMenuBar* bar = w.menuBar();
    auto* menu = bar->findChild<QMenu*>(QStringLiteral("EditMenu"));
    auto* item = menu->findChild<QAction*>(QStringLiteral("EditTakeBack"));
    if (!menu || !item) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
    const std::shared_ptr<bool> answered =
        whenModalOpens<QMessageBox>([key, asked](QMessageBox* box) {
            if (asked) *asked = box->text();
            QTest::keyClick(box, key);
        });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return QTest::qWaitFor([answered] { return *answered; }) &&
           QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; });
}

// The journal's rows as read, without their lines and times.
std::vector<std::string> rowsOf(const std::filesystem::path& file) {
    std::vector<std::string> rows;
    for (JournalRow row : readJournalFile(file).allRows()) {
        row.elapsedMs.reset();
        rows.push_back(journalRowText(row));
    }
    return rows;
}

}  // namespace

class Window1TakeBackTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void takenBackAnswersLeaveTheRunWithoutThem();
    void escapeKeepsTheAnswer();
    void nothingIsTakenBackWithoutARun();

private:
    testing_support::MainWindowFixture fixture_;
};

void Window1TakeBackTest::init() {
    QVERIFY(fixture_.setUp());
}

void Window1TakeBackTest::cleanup() {
    fixture_.tearDown();
}

// The run without the answers, shown step by step, then the run with them taken back: after
// each take-back the window shows what it showed at that step, and at the end the same run.
void Window1TakeBackTest::takenBackAnswersLeaveTheRunWithoutThem() {
    Window1& w = fixture_.window();
    const std::string plainAnswers = "ynnyynyn";
    // A run before, so that both runs below begin after a Reset.
    startRun(w, 2);
    answer(w, "yy");
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);

    startRun(w, 2);
    std::vector<Shown> plain{shown(w)};
    for (char a : plainAnswers) {
        answer(w, std::string(1, a).c_str());
        plain.push_back(shown(w));
    }
    const std::filesystem::path plainJournal = w.runSession().journal().path();
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);

    startRun(w, 2);
    answer(w, "ynnyyy");  // step 6 should have been "no MEP"
    QString asked;
    QVERIFY(chooseTakeBack(w, Qt::Key_Return, &asked));
    QVERIFY2(asked.contains(QStringLiteral("step 6")) && asked.contains(QStringLiteral("\"MEP\"")),
             qPrintable(asked));
    QCOMPARE(w.runSession().run().stepnum, 5);
    QVERIFY(shown(w) == plain[5]);
    answer(w, "nyy");  // step 8 pressed twice
    QVERIFY(chooseTakeBack(w, Qt::Key_Return, &asked));
    QVERIFY2(asked.contains(QStringLiteral("step 8")), qPrintable(asked));
    QVERIFY(chooseTakeBack(w, Qt::Key_Return, &asked));
    QVERIFY2(asked.contains(QStringLiteral("step 7")), qPrintable(asked));
    QVERIFY(shown(w) == plain[6]);
    for (int step = 5; step >= 3; --step) {  // back before the first estimate and graph
        QVERIFY(chooseTakeBack(w, Qt::Key_Return));
        QVERIFY(shown(w) == plain[static_cast<std::size_t>(step)]);
    }
    answer(w, "yynyn");
    QCOMPARE(w.runSession().run().stepnum, 8);
    QVERIFY(shown(w) == plain.back());
    QCOMPARE(rowsOf(w.runSession().journal().path()), rowsOf(plainJournal));
}

void Window1TakeBackTest::escapeKeepsTheAnswer() {
    Window1& w = fixture_.window();
    startRun(w, 2);
    answer(w, "ynny");
    const Shown before = shown(w);
    const std::vector<std::string> rows = rowsOf(w.runSession().journal().path());
    QString asked;
    QVERIFY(chooseTakeBack(w, Qt::Key_Escape, &asked));
    QVERIFY2(asked.contains(QStringLiteral("step 4")) && asked.contains(QStringLiteral("\"MEP\"")),
             qPrintable(asked));
    QCOMPARE(w.runSession().run().stepnum, 4);
    QVERIFY(shown(w) == before);
    QCOMPARE(rowsOf(w.runSession().journal().path()), rows);
    answer(w, "n");  // the keys are the run's again
    QCOMPARE(w.runSession().run().stepnum, 5);
}

void Window1TakeBackTest::nothingIsTakenBackWithoutARun() {
    Window1& w = fixture_.window();
    QVERIFY(chooseTakeBack(w, Qt::Key_Return));  // the box says there is nothing to take back
    QCOMPARE(w.runSession().run().stepnum, 0);
    startRun(w, 2);
    QVERIFY(chooseTakeBack(w, Qt::Key_Return));  // no answer yet
    answer(w, "yn");
    QTest::mouseClick(w.PushButton3, Qt::LeftButton);
    const Shown afterReset = shown(w);
    QVERIFY(chooseTakeBack(w, Qt::Key_Return));
    QVERIFY(shown(w) == afterReset);
    QCOMPARE(readJournalFile(w.runSession().journal().path()).answerCount(), 2u);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1TakeBackTest)
#include "window1_take_back_test.moc"
