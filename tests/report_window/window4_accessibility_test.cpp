// What a screen reader learns from the output window.

#include <QAccessible>
#include <QPlainTextEdit>
#include <QtTest>

#include "report_window/window4.h"
#include "support/accessibility_checks.h"
#include "support/widget_test.h"

namespace korvanel {

using testing_support::accessibleName;

class Window4AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void everyControlSaysWhatItIsFor() {
        Window4 window;
        const QList<QWidget*> controls = testing_support::windowControls(window);
        QCOMPARE(controls.size(), 4);
        testing_support::checkControlsSayWhatTheyAreFor(controls);
        QCOMPARE(accessibleName(&window), QStringLiteral("Output"));
    }

    // The report is read from the text area itself, as it stands after edits.
    void reportTextIsReadable() {
        Window4 window;
        window.setText(QStringLiteral("HISTORY:\r\n01  045.00  1.0\r"));
        QTest::keyClick(window.EditField1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(window.EditField1, QStringLiteral("edited"));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.EditField1);
        QVERIFY(face);
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        const QString read = text->text(0, text->characterCount());
        QVERIFY2(read.startsWith(QStringLiteral("HISTORY:")), qPrintable(read));
        QVERIFY2(read.contains(QStringLiteral("01  045.00  1.0")), qPrintable(read));
        QVERIFY2(read.endsWith(QStringLiteral("edited")), qPrintable(read));
    }

private:
    testing_support::WidgetFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::Window4AccessibilityTest)
#include "window4_accessibility_test.moc"
