// What the operator reads beside a run about the accuracy the method typically reaches on the
// field's population, and the accuracy target's cue, driven by real key and mouse events and
// checked against the table that ships with the program.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <string>

#include "display/window1.h"
#include "prefs/accuracy_target.h"
#include "run/population_accuracy.h"
#include "support/widget_test.h"
#include "ui/qt_text.h"
#include "window1_driver.h"

namespace korvanel {

using testing_support::answer;
using testing_support::click;
using testing_support::MainWindowFixture;
using testing_support::readouts;
using testing_support::startRun;
using testing_support::whenModalOpens;

namespace {

// Sixteen answers that keep a run of method 2 away from both ends of the range.
constexpr const char* kAnswers = "nynyynnynynyynny";

// What the accuracy line shows after `step` answers of `method`, from the shipped table.
QString expectedLine(int method, int step) {
    const AccuracyRow* row = shippedAccuracyTable().row(method, step);
    if (!row) return QStringLiteral("<no row>");
    const AccuracyLines lines = accuracyLines(*row);
    return qText(lines.accuracy + "\n" + lines.coverage);
}

// Sets the target in Run > Accuracy Target… as the operator does: the menu by keyboard, the
// dialog's fields by keys and clicks. `within` empty turns the target off.
void setTargetByMenu(Window1& w, const QString& within, const QString& shareWords) {
    whenModalOpens<AccuracyTargetDialog>([within, shareWords](AccuracyTargetDialog* dialog) {
        if (within.isEmpty()) {
            if (dialog->TargetOn->isChecked()) QTest::mouseClick(dialog->TargetOn, Qt::LeftButton);
        } else {
            if (!dialog->TargetOn->isChecked()) QTest::mouseClick(dialog->TargetOn, Qt::LeftButton);
            dialog->TargetWithin->setFocus();
            dialog->TargetWithin->selectAll();
            QTest::keyClicks(dialog->TargetWithin, within);
            dialog->TargetShare->setCurrentIndex(dialog->TargetShare->findText(shareWords));
        }
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    auto* runMenu = w.findChild<QMenu*>(QStringLiteral("RunMenu"));
    QTRY_VERIFY(runMenu && runMenu->isVisible());
    QTest::keyClick(runMenu, Qt::Key_T);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(testing_support::waitForAnswers(w));
}

}  // namespace

class Window1AccuracyTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }
    void theLineFollowsTheAnswers_data();
    void theLineFollowsTheAnswers();
    void theTargetIsOffUntilSet();
    void theTargetCueComesOnceAtTheStepThatMeetsIt();
    void aTakenBackStepShowsTheTargetAsBefore();
    void theAdditionsLeaveTheLayoutAsItIsDuringARun();

private:
    MainWindowFixture fixture_;
};

void Window1AccuracyTest::theLineFollowsTheAnswers_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::newRow("method 2") << 2 << QString();
    QTest::newRow("method 3, raw estimate 50") << 3 << QStringLiteral("50");
    QTest::newRow("method 4, raw estimate 50") << 4 << QStringLiteral("50");
}

// No line before the fourth answer (there is no estimate yet); from then on, after each answer,
// the shipped table's figures for the run's method and that step, which fit their place.
void Window1AccuracyTest::theLineFollowsTheAnswers() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    Window1& w = fixture_.window();
    QVERIFY(w.AccuracyLine->text().isEmpty());
    startRun(w, method, typed);
    for (int step = 1; step <= 14; ++step) {
        const char key[] = {kAnswers[step - 1], '\0'};
        answer(w, key);
        QCOMPARE(w.runSession().run().stepnum, step);
        if (step < 4) {
            QVERIFY2(w.AccuracyLine->text().isEmpty(), qPrintable(w.AccuracyLine->text()));
            continue;
        }
        QCOMPARE(w.AccuracyLine->text(), expectedLine(method, step));
        QVERIFY(w.AccuracyLine->accessibleName().contains(QStringLiteral("not this subject's")));
    }
    QVERIFY(w.AccuracyLine->text().startsWith(
        QStringLiteral("After 14 answers: 9 of 10 subjects within \u00b1")));
    // Methods 3 and 4 say which raw estimate the figures assume.
    QCOMPARE(w.AccuracyLine->toolTip().contains(QStringLiteral("raw estimate within about")),
             method >= 3);
    for (const QString& line : w.AccuracyLine->text().split(QLatin1Char('\n'))) {
        QVERIFY2(w.AccuracyLine->fontMetrics().horizontalAdvance(line) <= w.AccuracyLine->width(),
                 qPrintable(line));
    }
    QVERIFY(2 * w.AccuracyLine->fontMetrics().height() <= w.AccuracyLine->height() + 2);
    // Reset clears it with the other readouts.
    click(w.PushButton3);
    QVERIFY(w.AccuracyLine->text().isEmpty());
}

void Window1AccuracyTest::theTargetIsOffUntilSet() {
    Window1& w = fixture_.window();
    QVERIFY(!w.accuracyTarget());
    startRun(w, 2);
    answer(w, kAnswers);
    QVERIFY(w.TargetCue->text().isEmpty());
    QVERIFY(!w.TargetCue->autoFillBackground());
    const QSettings settings(QStringLiteral("korvanel.conf"), QSettings::IniFormat);
    QVERIFY(!settings.contains(QStringLiteral("target/within")));
}

// ±5 % in 9 of 10 subjects is met by method 2 after 14 answers on the population: the cue says
// so from START, flashes once at the 14th answer, and stays; the answers and readouts are those
// of the same run without a target, and the run goes on past it.
void Window1AccuracyTest::theTargetCueComesOnceAtTheStepThatMeetsIt() {
    Window1& w = fixture_.window();
    setTargetByMenu(w, QStringLiteral("5"), QStringLiteral("9 of 10 subjects"));
    QCOMPARE(w.accuracyTarget(), std::optional<AccuracyTarget>(AccuracyTarget{5, 0.9}));
    QCOMPARE(readAccuracyTarget("korvanel.conf"), w.accuracyTarget());
    const std::optional<int> meets = stepMeetingTarget(shippedAccuracyTable(), 2, {5, 0.9});
    QCOMPARE(meets, std::optional<int>(14));

    startRun(w, 2);
    QCOMPARE(w.TargetCue->text(),
             QStringLiteral("Target \u00b15 % in 9 of 10 subjects: met on the population after "
                            "14 answers"));
    for (int step = 1; step < 14; ++step) {
        const char key[] = {kAnswers[step - 1], '\0'};
        answer(w, key);
        QVERIFY(w.TargetCue->text().startsWith(QStringLiteral("Target ")));
        QVERIFY(!w.TargetCue->autoFillBackground());
    }
    const char fourteenth[] = {kAnswers[13], '\0'};
    answer(w, fourteenth);
    QCOMPARE(w.TargetCue->text(), QStringLiteral("TARGET MET\n\u00b15 % in 9 of 10 subjects\n"
                                                 "(population figure, after 14 answers)"));
    QVERIFY(w.TargetCue->autoFillBackground());
    const QColor blue(0, 70, 200);
    QCOMPARE(w.TargetCue->palette().color(QPalette::Window), blue);
    // Not a stage colour: the stage readouts keep theirs.
    QVERIFY(testing_support::textColour(w.StaticText4) != blue);
    QTRY_VERIFY_WITH_TIMEOUT(!w.TargetCue->autoFillBackground(), 5000);
    answer(w, &kAnswers[14]);  // the 15th and 16th
    QCOMPARE(w.runSession().run().stepnum, 16);
    QVERIFY(!w.TargetCue->autoFillBackground());
    QVERIFY(w.TargetCue->text().startsWith(QStringLiteral("TARGET MET")));
    const testing_support::Readouts withTarget = readouts(w);

    // The same answers without a target give the same run.
    click(w.PushButton3);
    setTargetByMenu(w, QString(), QString());
    QVERIFY(!w.accuracyTarget());
    QVERIFY(!readAccuracyTarget("korvanel.conf"));
    startRun(w, 2);
    answer(w, kAnswers);
    QVERIFY(w.TargetCue->text().isEmpty());
    testing_support::Readouts without = readouts(w);
    QCOMPARE(without, withTarget);
}

void Window1AccuracyTest::aTakenBackStepShowsTheTargetAsBefore() {
    Window1& w = fixture_.window();
    setTargetByMenu(w, QStringLiteral("5"), QStringLiteral("9 of 10 subjects"));
    startRun(w, 2);
    const std::string first(kAnswers, 14);
    answer(w, first.c_str());
    QVERIFY(w.TargetCue->text().startsWith(QStringLiteral("TARGET MET")));
    QTRY_VERIFY_WITH_TIMEOUT(!w.TargetCue->autoFillBackground(), 5000);
    whenModalOpens<QMessageBox>([](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Return);  // Take Back
    });
    w.EditTakeBack_Action();
    QTRY_COMPARE(w.runSession().run().stepnum, 13);
    QVERIFY(w.TargetCue->text().startsWith(QStringLiteral("Target ")));
    QCOMPARE(w.AccuracyLine->text(), expectedLine(2, 13));
    answer(w, "n");
    // Met again, without a second cue: the cue comes once a run.
    QVERIFY(w.TargetCue->text().startsWith(QStringLiteral("TARGET MET")));
    QVERIFY(!w.TargetCue->autoFillBackground());
}

// Mid-run, with both additions showing, every pixel outside them is what the window shows
// without them: they cover nothing of the layout.
void Window1AccuracyTest::theAdditionsLeaveTheLayoutAsItIsDuringARun() {
    Window1& w = fixture_.window();
    setTargetByMenu(w, QStringLiteral("5"), QStringLiteral("9 of 10 subjects"));
    startRun(w, 2);
    answer(w, "nynyynnynynyyn");
    QTRY_VERIFY_WITH_TIMEOUT(!w.TargetCue->autoFillBackground(), 5000);
    QVERIFY(!w.AccuracyLine->text().isEmpty());
    QWidget* content = w.centralWidget();
    const auto grab = [content] {
        return content->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage with = grab();
    QRegion additions;
    for (QWidget* control : w.addedControls()) {
        additions += control->geometry();
        control->hide();
    }
    const QImage without = grab();
    for (QWidget* control : w.addedControls())
        control->show();
    int differing = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (!additions.contains(QPoint(x, y)) && with.pixel(x, y) != without.pixel(x, y))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);
    QVERIFY(with.copy(w.AccuracyLine->geometry()) != without.copy(w.AccuracyLine->geometry()));
    QVERIFY(with.copy(w.TargetCue->geometry()) != without.copy(w.TargetCue->geometry()));
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1AccuracyTest)
#include "window1_accuracy_test.moc"
