#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

#include "display/window1_driver.h"
#include "report_window/window4.h"
#include "support/accessibility_checks.h"
#include "ui/single_instance.h"

namespace korvanel {
namespace {

using testing_support::accessibleName;
using testing_support::accessibleText;
using testing_support::keyTarget;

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

QString accessibleValue(QWidget* control) {
    return accessibleText(control, QAccessible::Value);
}

// The controls a screen reader finds in the window's content, walking it as it does.
QList<QObject*> exposedControls(Window1& window) {
    QList<QObject*> found;
    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(window.centralWidget());
    if (!content) return found;
    for (int i = 0; i < content->childCount(); ++i) {
        QAccessibleInterface* child = content->child(i);
        if (!child) continue;
        if (content->indexOfChild(child) != i) return {};  // a tree a reader cannot walk back
        if (child->parent() == nullptr) return {};
        found.append(child->object());
    }
    return found;
}

// Opens the main window's menu `menu` with Alt and `menuKey`, then chooses the item with
// `itemKey`.
void chooseByKeyboard(Window1& window, const char* menu, Qt::Key menuKey, Qt::Key itemKey) {
    QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    QVERIFY(QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }));
    QTest::keyClick(keyTarget(window), menuKey, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([menu] {
        const QWidget* popup = QApplication::activePopupWidget();
        return popup && popup->objectName() == QLatin1String(menu);
    }));
    QTest::keyClick(QApplication::activePopupWidget(), itemKey);
}

}  // namespace

class Window1AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() {
        if (Window4* output = SingleInstance<Window4>::existing()) output->close();
        fixture_.tearDown();
    }

    void everyControlSaysWhatItIsFor() {
        const QList<QWidget*> controls = shownControls(fixture_.window());
        QVERIFY(controls.size() > 30);
        testing_support::checkControlsSayWhatTheyAreFor(controls);
    }

    // The readouts announce their current values: named by what they are, then the value
    // they show, which is their accessible value too; a new value is a new name.
    void valueLabelsAnnounceTheirCurrentText() {
        Window1& window = fixture_.window();
        QCOMPARE(accessibleName(window.StaticText4), QStringLiteral("Next output"));
        QCOMPARE(accessibleValue(window.StaticText4), QString());
        QCOMPARE(accessibleName(window.StaticText1), QStringLiteral("MT estimate"));
        testing_support::startRun(window, 2);
        QCOMPARE(accessibleName(window.StaticText4), QStringLiteral("Next output: 45"));
        testing_support::answer(window, "nyny");
        const QList<QLabel*> values = {window.StaticText4, window.StaticText1, window.StaticText2,
                                       window.StaticText6, window.StaticText7, window.StaticText3};
        for (QLabel* label : values) {
            QVERIFY2(!accessibleValue(label).isEmpty(), qPrintable(label->objectName()));
            QVERIFY2(label->text().endsWith(accessibleValue(label)),
                     qPrintable(label->objectName()));
            QVERIFY2(accessibleName(label).endsWith(QStringLiteral(": ") + accessibleValue(label)),
                     qPrintable(accessibleName(label)));
        }
        QCOMPARE(accessibleName(window.StaticText4), QStringLiteral("Next output: 55"));
        QCOMPARE(accessibleValue(window.StaticText4), QStringLiteral("55"));
        QCOMPARE(accessibleName(window.StaticText1), QStringLiteral("MT estimate: 54.64"));
        QCOMPARE(accessibleValue(window.StaticText1), QStringLiteral("54.64"));
        QCOMPARE(accessibleName(window.StaticText2),
                 QStringLiteral("Confidence interval: 47.43 - 60.52"));
        QCOMPARE(accessibleName(window.StaticText6),
                 QStringLiteral("Answer keys: Success = 1     Failure = 0"));
        QCOMPARE(accessibleName(window.StaticText7), QStringLiteral("Guide row 1 value: 43.71"));
        testing_support::answer(window, "y");
        QCOMPARE(accessibleValue(window.StaticText1), window.StaticText1->text().mid(13));
        QVERIFY(accessibleName(window.StaticText1) != QStringLiteral("MT estimate: 54.64"));
    }

    // The field that is never written and the hidden run-parameter fields are not offered to
    // a screen reader; everything else of the window is, in a tree it can walk both ways.
    void unusedFieldsAreNotExposed() {
        Window1& window = fixture_.window();
        const QList<QObject*> exposed = exposedControls(window);
        for (QWidget* unused :
             {window.EditField5, window.EditField8, window.EditField9, window.EditField10}) {
            QVERIFY2(!exposed.contains(unused), qPrintable(unused->objectName()));
        }
        for (QWidget* shown : shownControls(window)) {
            if (shown == window.EditField5) continue;
            QVERIFY2(exposed.contains(shown), qPrintable(shown->objectName()));
        }
        QVERIFY(exposed.contains(window.WhoseRunLine));
    }

    // Each answer puts its line in front of the history without removing what is there, and
    // the history looks exactly as the same text written whole.
    void historyLinesAreInsertedNotRewritten() {
        Window1& window = fixture_.window();
        testing_support::startRun(window, 2);
        testing_support::answer(window, "nyn");
        struct Change {
            int position, removed, added;
        };
        QList<Change> changes;
        connect(window.EditField2->document(), &QTextDocument::contentsChange, this,
                [&changes](int position, int removed, int added) {
                    changes.append({position, removed, added});
                });
        testing_support::answer(window, "y");
        QVERIFY(!changes.isEmpty());
        const QString newest = window.EditField2->text().section(QLatin1Char('\r'), 0, 0);
        QVERIFY2(newest.startsWith(QStringLiteral("04  ")), qPrintable(newest));
        for (const Change& change : changes) {
            QCOMPARE(change.position, 0);
            QCOMPARE(change.removed, 0);
        }

        // Written whole instead, the history looks the same, pixel for pixel.
        const QImage inserted = window.EditField2->grab().toImage();
        window.EditField2->setText(window.EditField2->text());
        QCOMPARE(window.EditField2->grab().toImage(), inserted);
    }

    // During a run Reset, Print/Save and Prefs are reached from the Run menu by its access keys,
    // and no answer key opens them: with "r" and "p" as the answer keys, they answer.
    void everyActionByKeyboardDuringARun() {
        Window1& window = fixture_.window();
        testing_support::chooseKeys(window, [](ResponseKeys& keys) {
            keys.successkey = 'r';
            keys.failkey = 'p';
        });
        testing_support::startRun(window, 2);
        for (const Qt::Key key : {Qt::Key_R, Qt::Key_P, Qt::Key_R}) {
            QTest::keyClick(keyTarget(window), key);
            QVERIFY(testing_support::waitForAnswers(window));
        }
        QCOMPARE(window.runSession().run().stepnum, 3);
        QCOMPARE(SingleInstance<Window4>::existing(), nullptr);
        for (const char* item : {"RunReset", "RunPrintSave", "RunPrefs"}) {
            const QAction* action = window.findChild<QAction*>(QString::fromLatin1(item));
            QVERIFY(action);
            QVERIFY(action->shortcuts().isEmpty());
        }

        chooseByKeyboard(window, "RunMenu", Qt::Key_R, Qt::Key_P);  // Run > Print/Save
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(SingleInstance<Window4>::existing());
        QVERIFY(SingleInstance<Window4>::existing()->text().contains(QStringLiteral("HISTORY")));
        QVERIFY(window.runSession().isUnderWay());

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        chooseByKeyboard(window, "RunMenu", Qt::Key_R, Qt::Key_R);  // Run > Reset
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(window.runSession().isReady());
        QVERIFY(window.PushButton1->isEnabled());
    }

private:
    testing_support::MainWindowFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::Window1AccessibilityTest)
#include "window1_accessibility_test.moc"
