#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include "display/canvas.h"
#include "display/window1_driver.h"

namespace korvanel {
namespace {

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

// Controls that show no text of their own and so need a name for assistive technology.
bool showsNoText(const QWidget* control) {
    return qobject_cast<const QAbstractSlider*>(control) ||
           qobject_cast<const QComboBox*>(control) || qobject_cast<const QLineEdit*>(control) ||
           qobject_cast<const Canvas*>(control) || qobject_cast<const TextArea*>(control);
}

QString accessibleName(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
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
        for (QWidget* control : controls) {
            QVERIFY2(!control->accessibleDescription().isEmpty(),
                     qPrintable(control->objectName()));
            if (showsNoText(control)) {
                QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(control->objectName()));
            }
        }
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
