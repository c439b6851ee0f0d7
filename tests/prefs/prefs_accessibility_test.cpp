// What a screen reader learns from the preferences dialog and the key-capture dialog.

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "prefs/window2.h"
#include "prefs/window3.h"
#include "support/accessibility_checks.h"
#include "support/widget_test.h"

namespace korvanel {
namespace {

using testing_support::accessibleDescription;
using testing_support::accessibleName;
using testing_support::click;
using testing_support::ModalDriver;

std::unique_ptr<QWidget> makeWindow(const QString& which) {
    if (which == QLatin1String("Window2")) return std::make_unique<Window2>();
    return std::make_unique<Window3>();
}

// A key typed in the key-capture dialog, as the platform delivers it.
void typeKey(Window3* capture, char key) {
    QTest::keyClick(capture->windowHandle(), key);
}

// The texts of the accessible parts of `face` and of the parts inside them.
QStringList accessibleTexts(QAccessibleInterface* face) {
    QStringList texts;
    for (int i = 0; face && i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (!child) continue;
        texts << child->text(QAccessible::Name) << accessibleTexts(child);
    }
    return texts;
}

}  // namespace

class PrefsAccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void everyControlSaysWhatItIsFor_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("controls");
        QTest::newRow("preferences") << "Window2" << 22;
        QTest::newRow("key capture") << "Window3" << 1;
    }

    void everyControlSaysWhatItIsFor() {
        QFETCH(QString, window);
        QFETCH(int, controls);
        const std::unique_ptr<QWidget> dialog = makeWindow(window);
        const QList<QWidget*> shown = testing_support::windowControls(*dialog);
        QCOMPARE(shown.size(), controls);
        testing_support::checkControlsSayWhatTheyAreFor(shown);
    }

    // The dialogs are named by their titles; the key-capture dialog, which takes the key
    // itself, also says what to do.
    void dialogsAreNamedByTheirTitles() {
        Window2 prefs;
        QCOMPARE(accessibleName(&prefs), QStringLiteral("Preferences"));
        Window3 capture;
        QCOMPARE(accessibleName(&capture), QStringLiteral("Select a key"));
        QVERIFY(accessibleDescription(&capture).contains(QStringLiteral("Press the key")));
    }

    // The key captions keep announcing the key they show: as the file is read, after a key is
    // captured, and after Reset Defaults.
    void keyCaptionsAnnounceTheKeyAsItChanges() {
        ModalDriver driver;
        QStringList successNames;
        QStringList failureNames;
        QString successDescription;
        auto note = [&](Window2* w) {
            successNames << accessibleName(w->StaticText5);
            failureNames << accessibleName(w->StaticText6);
        };
        driver.then<Window2>([&](Window2* w) {
            note(w);
            successDescription = accessibleDescription(w->StaticText5);
            click(w->PushButton2);
            note(w);
            click(w->PushButton3);
            note(w);
            click(w->PushButton1);
            note(w);
            click(w->PushButton5);
        });
        driver.then<Window3>([](Window3* c) { typeKey(c, 'a'); });
        driver.then<Window3>([](Window3* c) { typeKey(c, 'z'); });
        Window2::runModal(nullptr);
        QVERIFY(!driver.timedOut);
        QVERIFY(driver.allStepsDone());
        const QStringList expectedSuccess = {"KEY =     y", "KEY =     a", "KEY =     a",
                                             "KEY =      y"};
        const QStringList expectedFailure = {"KEY =     n", "KEY =     n", "KEY =     z",
                                             "KEY =      n"};
        QCOMPARE(successNames, expectedSuccess);
        QCOMPARE(failureNames, expectedFailure);
        QVERIFY(!successDescription.isEmpty());
    }

    // The refusal of both all-keys boxes is a plain message box without a title: a screen
    // reader announces it as an alert and finds its text in it.
    void refusalMessageIsReadable() {
        Window2 prefs;
        prefs.CheckBox1->setChecked(true);
        QStringList texts;
        QAccessible::Role role = QAccessible::NoRole;
        const auto answered = testing_support::whenModalOpens<QMessageBox>([&](QMessageBox* box) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
            role = face ? face->role() : QAccessible::NoRole;
            texts = QStringList{accessibleName(box)} + accessibleTexts(face);
            click(box->button(QMessageBox::Ok));
        });
        prefs.CheckBox2->setChecked(true);
        QVERIFY(*answered);
        QCOMPARE(role, QAccessible::AlertMessage);
        QVERIFY2(texts.contains(QStringLiteral(
                     "You cannot have both successes AND failures represented by all keys.")),
                 qPrintable(texts.join(QLatin1Char('|'))));
    }

private:
    testing_support::WidgetFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::PrefsAccessibilityTest)
#include "prefs_accessibility_test.moc"
