// What a screen reader learns from the motor-threshold dialog.

#include <QtTest>

#include "input/window5.h"
#include "support/accessibility_checks.h"
#include "support/widget_test.h"

namespace korvanel {

using testing_support::accessibleName;

class Window5AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from a freshly set-up fixture, and a failed setUp stops the test before any
    // dialog is built.
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void everyControlSaysWhatItIsFor() {
        Window5 dialog;
        const QList<QWidget*> controls = testing_support::windowControls(dialog);
        // The dialog must expose exactly five controls, so adding or removing a widget means
        // changing this count.
        QCOMPARE(controls.size(), 5);
        testing_support::checkControlsSayWhatTheyAreFor(controls);
        // The dialog announces the same name its title bar shows.
        QCOMPARE(accessibleName(&dialog), QStringLiteral("Motor Threshold"));
    }

private:
    testing_support::WidgetFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::Window5AccessibilityTest)
#include "window5_accessibility_test.moc"
