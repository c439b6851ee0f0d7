#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include "display/window1_driver.h"
#include "support/accessibility_checks.h"

namespace korvanel {
namespace {

using testing_support::accessibleName;

// The controls of the main window, by their names; the hidden run-parameter fields carry
// values for START only and are never shown.
QList<QWidget*> shownControls(Window1& window) {
    static const QRegularExpression controlName(QStringLiteral(
        "^(PushButton|StaticText|EditField|PopupMenu|Slider|RadioButton|Canvas)\\d+$"));
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>(controlName)) {
        if (child->isVisible()) controls.append(child);
    }
    return controls;
}

}  // namespace

class Window1AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void everyControlSaysWhatItIsFor() {
        const QList<QWidget*> controls = shownControls(fixture_.window());
        QVERIFY(controls.size() > 30);
        testing_support::checkControlsSayWhatTheyAreFor(controls);
    }

    void valueLabelsAnnounceTheirCurrentText() {
        Window1& window = fixture_.window();
        testing_support::startRun(window, 2);
        testing_support::answer(window, "nyny");
        const QList<QLabel*> values = {window.StaticText4, window.StaticText1, window.StaticText2,
                                       window.StaticText6, window.StaticText7, window.StaticText3};
        for (QLabel* label : values) {
            QCOMPARE(accessibleName(label), label->text());
        }
        QCOMPARE(accessibleName(window.StaticText1), QStringLiteral("MT Estimate: 54.64"));
        testing_support::answer(window, "y");
        QCOMPARE(accessibleName(window.StaticText1), window.StaticText1->text());
        QVERIFY(accessibleName(window.StaticText1) != QStringLiteral("MT Estimate: 54.64"));
    }

private:
    testing_support::MainWindowFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1AccessibilityTest)
#include "window1_accessibility_test.moc"
