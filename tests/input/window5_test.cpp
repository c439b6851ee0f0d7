/*
 * Qt Test cases for the Window5 motor-threshold dialog, covering its fixed layout, which typed
 * outputs Enter takes, the seed range that ask returns and how the dialog may be left. Each
 * behaviour test first registers a callback with whenModalOpens and then calls ask. The callback
 * types into the field, records flags while the dialog is open and closes it by Enter or Cancel.
 * The test then checks the recorded flags, the returned SeedRange and the flag returned by
 * whenModalOpens.
 */
#include "input/window5.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "support/widget_test.h"

namespace korvanel {

using testing_support::whenModalOpens;

class Window5Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { KORVANEL_SKIP_WITHOUT_ENVIRONMENT_LOCALE(); }
    void init();
    void cleanup();
    void layout();
    void enterTakesOnlyStimulatorOutputs_data();
    void enterTakesOnlyStimulatorOutputs();
    void cancelGivesTwentyAndEighty_data();
    void cancelGivesTwentyAndEighty();
    void escapeAndCloseRequestsDoNotDismiss();
    void fieldIsEmptyEachTimeItOpens();

private:
    // Set up in init and torn down in cleanup, so no test sees state left by another.
    testing_support::WidgetFixture fixture_;
};

void Window5Test::init() {
    QVERIFY(fixture_.setUp());
}

void Window5Test::cleanup() {
    fixture_.tearDown();
}

void Window5Test::layout() {
    Window5 dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Motor Threshold"));
    QCOMPARE(dialog.size(), QSize(249, 97));
    // Equal minimum and maximum sizes fix the dialog at 249 by 97.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.isModal());
    const Qt::WindowFlags flags = dialog.windowFlags();
    // A customized title bar without close, minimize or maximize hints leaves the dialog's own
    // buttons as the way out.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QCOMPARE(dialog.StaticText1->objectName(), QStringLiteral("StaticText1"));
    QCOMPARE(dialog.StaticText1->geometry(), QRect(20, 9, 212, 43));
    QVERIFY(dialog.StaticText1->font().bold());
    QVERIFY(dialog.StaticText1->wordWrap());
    QVERIFY(!dialog.StaticText1->text().isEmpty());

    QCOMPARE(dialog.EditField1->objectName(), QStringLiteral("EditField1"));
    QCOMPARE(dialog.EditField1->geometry(), QRect(20, 60, 49, 22));
    QVERIFY(dialog.EditField1->text().isEmpty());

    // Each table entry keeps a button's name, caption, geometry and font checks together; both
    // buttons sit level with the field at y 60.
    struct Button {
        QPushButton* button;
        const char* name;
        const char* caption;
        QRect geometry;
    };
    for (const Button& b :
         {Button{dialog.PushButton1, "PushButton1", "Enter", {83, 60, 69, 20}},
          Button{dialog.PushButton2, "PushButton2", "Cancel", {162, 60, 69, 20}}}) {
        QCOMPARE(b.button->objectName(), QString::fromLatin1(b.name));
        QCOMPARE(b.button->text(), QString::fromLatin1(b.caption));
        QCOMPARE(b.button->geometry(), b.geometry);
        QCOMPARE(b.button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(b.button->font().pixelSize(), 10);
        QVERIFY(!b.button->font().bold());
    }
    // Under the field, inside the dialog: why Enter is off.
    QCOMPARE(dialog.StaticText2->objectName(), QStringLiteral("StaticText2"));
    QCOMPARE(dialog.StaticText2->text(), QStringLiteral("Enter takes a number from 0 to 100."));
    // The hint's top is at or below the field's bottom, and the two font-metric checks make sure
    // one line of the hint fits its label unclipped.
    QVERIFY(dialog.StaticText2->geometry().top() >= dialog.EditField1->geometry().bottom());
    QVERIFY(dialog.rect().contains(dialog.StaticText2->geometry()));
    QVERIFY(dialog.StaticText2->fontMetrics().height() <= dialog.StaticText2->height());
    QVERIFY(dialog.StaticText2->fontMetrics().horizontalAdvance(dialog.StaticText2->text()) <=
            dialog.StaticText2->width());

    // Return in the field presses the default button, which has to be Enter and not Cancel.
    QVERIFY(dialog.PushButton1->isDefault());
    QVERIFY(!dialog.PushButton2->isDefault());
    // The field comes first in the tab order.
    QCOMPARE(dialog.EditField1->nextInFocusChain(), static_cast<QWidget*>(dialog.PushButton1));
}

// Method 3 expects the output minus and plus 15, unrounded: 47.5 gives 32.5 and 62.5, and 10 gives
// -5. Method 4 expects 0.8 and 1.2 times the output rounded to whole numbers: 47 gives 37.6 to 38
// and 56.4 to 56. Refused rows expect 20 and 80, the range the Cancel exit returns.
void Window5Test::enterTakesOnlyStimulatorOutputs_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");

    QTest::newRow("method 3: 50") << 3 << "50" << true << 35.0 << 65.0;
    QTest::newRow("method 3: 10 seeds below 0") << 3 << "10" << true << -5.0 << 25.0;
    QTest::newRow("method 3: 47.5") << 3 << "47.5" << true << 32.5 << 62.5;
    QTest::newRow("method 3: decimal comma, blanks") << 3 << " 47,5 " << true << 32.5 << 62.5;
    QTest::newRow("method 4: 50") << 4 << "50" << true << 40.0 << 60.0;
    QTest::newRow("method 4: 47 rounds") << 4 << "47" << true << 38.0 << 56.0;
    QTest::newRow("method 4: 47,5") << 4 << "47,5" << true << 38.0 << 57.0;
    QTest::newRow("method 3: 0, the lowest") << 3 << "0" << true << -15.0 << 15.0;
    QTest::newRow("method 3: 100, the highest") << 3 << "100" << true << 85.0 << 115.0;
    QTest::newRow("method 4: 100") << 4 << "100" << true << 80.0 << 120.0;
    // A motor threshold is a stimulator output, 0 to 100 %.
    QTest::newRow("method 4: -3") << 4 << "-3" << false << 20.0 << 80.0;
    QTest::newRow("method 3: -5") << 3 << "-5" << false << 20.0 << 80.0;
    QTest::newRow("method 3: 100.5") << 3 << "100.5" << false << 20.0 << 80.0;
    QTest::newRow("method 3: 150") << 3 << "150" << false << 20.0 << 80.0;
    // A 1 followed by 308 zeros is 1e308, a finite double but far above 100.
    QTest::newRow("method 4: 309 digits")
        << 4 << (QStringLiteral("1") + QString(308, u'0')) << false << 20.0 << 80.0;
    // Text that is only partly a number, blanks alone, and the words inf and nan must all be
    // refused.
    QTest::newRow("letters") << 3 << "abc" << false << 20.0 << 80.0;
    QTest::newRow("number then letters") << 3 << "47x" << false << 20.0 << 80.0;
    QTest::newRow("blanks only") << 4 << "   " << false << 20.0 << 80.0;
    QTest::newRow("infinity") << 4 << "inf" << false << 20.0 << 80.0;
    QTest::newRow("not a number") << 3 << "nan" << false << 20.0 << 80.0;
}

// Types the text, presses Return and, when the dialog is still open (the text was refused),
// leaves by Cancel.
void Window5Test::enterTakesOnlyStimulatorOutputs() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, lower);
    QFETCH(double, upper);

    // The flags are filled in while the dialog is open and compared only after ask has returned.
    bool enterEnabled = false;
    bool hintShown = false;
    bool openAfterReturn = false;
    auto ran = whenModalOpens<Window5>([&](Window5* dialog) {
        QTest::keyClicks(dialog->EditField1, typed);
        // Enter's state and the hint are read after typing but before Return, while they still
        // reflect the typed text.
        enterEnabled = dialog->PushButton1->isEnabled();
        hintShown = dialog->StaticText2->isVisible();
        QTest::keyClick(dialog->EditField1, Qt::Key_Return);
        openAfterReturn = dialog->isVisible();
        if (openAfterReturn) QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
    });
    Window5 dialog;
    const SeedRange seeds = dialog.ask(method);
    // Proves the callback ran; had it not, every flag would keep its starting value.
    QVERIFY(*ran);
    QCOMPARE(enterEnabled, accepted);
    QCOMPARE(hintShown, !accepted);  // the hint says why Enter is off, only while it is
    QCOMPARE(openAfterReturn, !accepted);
    QCOMPARE(seeds.lower, lower);
    QCOMPARE(seeds.upper, upper);
}

void Window5Test::cancelGivesTwentyAndEighty_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    // Cancel gives 20 and 80 whatever the method, even with a number Enter would take.
    QTest::newRow("method 3, nothing typed") << 3 << "";
    QTest::newRow("method 4, a number typed") << 4 << "47";
}

void Window5Test::cancelGivesTwentyAndEighty() {
    QFETCH(int, method);
    QFETCH(QString, typed);
    auto ran = whenModalOpens<Window5>([&](Window5* dialog) {
        QTest::keyClicks(dialog->EditField1, typed);
        QTest::mouseClick(dialog->PushButton2, Qt::LeftButton);
    });
    Window5 dialog;
    const SeedRange seeds = dialog.ask(method);
    QVERIFY(*ran);
    QCOMPARE(seeds.lower, 20.0);
    QCOMPARE(seeds.upper, 80.0);
    // After Cancel the dialog is hidden again.
    QVERIFY(!dialog.isVisible());
}

void Window5Test::escapeAndCloseRequestsDoNotDismiss() {
    bool openAfterEscape = false;
    bool openAfterClose = false;
    // With a valid 50 typed, Escape and close() are each tried and recorded, and only the Enter
    // click then lets ask return.
    auto ran = whenModalOpens<Window5>([&](Window5* dialog) {
        QTest::keyClicks(dialog->EditField1, "50");
        QTest::keyClick(dialog->EditField1, Qt::Key_Escape);
        openAfterEscape = dialog->isVisible();
        dialog->close();
        openAfterClose = dialog->isVisible();
        QTest::mouseClick(dialog->PushButton1, Qt::LeftButton);
    });
    Window5 dialog;
    const SeedRange seeds = dialog.ask(3);
    QVERIFY(*ran);
    QVERIFY(openAfterEscape);
    QVERIFY(openAfterClose);
    QCOMPARE(seeds.lower, 35.0);  // the Enter that finally closed it
    QCOMPARE(seeds.upper, 65.0);
}

void Window5Test::fieldIsEmptyEachTimeItOpens() {
    // One Window5 is asked twice, so anything kept from the first opening, where 47 was typed and
    // taken, would show at the second.
    Window5 dialog;
    QString shownFirst = QStringLiteral("not seen");
    QString shownSecond = QStringLiteral("not seen");
    // The starting values are the opposite of what is expected, so these checks pass only if the
    // second callback overwrote them.
    bool enterEnabledAtSecondOpening = true;
    bool hintShownAtSecondOpening = false;
    auto first = whenModalOpens<Window5>([&](Window5* open) {
        shownFirst = open->EditField1->text();
        QTest::keyClicks(open->EditField1, "47");
        QTest::keyClick(open->EditField1, Qt::Key_Return);
    });
    dialog.ask(4);
    QVERIFY(*first);
    auto second = whenModalOpens<Window5>([&](Window5* open) {
        shownSecond = open->EditField1->text();
        enterEnabledAtSecondOpening = open->PushButton1->isEnabled();
        hintShownAtSecondOpening = open->StaticText2->isVisible();
        // Focus goes back to the field on each opening.
        QVERIFY(open->EditField1->hasFocus());
        QTest::mouseClick(open->PushButton2, Qt::LeftButton);
    });
    dialog.ask(4);
    QVERIFY(*second);
    QCOMPARE(shownFirst, QString());
    QCOMPARE(shownSecond, QString());
    QVERIFY(!enterEnabledAtSecondOpening);
    QVERIFY(hintShownAtSecondOpening);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::Window5Test)
#include "window5_test.moc"
