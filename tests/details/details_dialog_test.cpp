// The subject and session dialog, driven by keyboard as an operator (or a screen reader user)
// would, and read the way assistive technology reads it.

#include "details/details_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "support/accessibility_checks.h"
#include "support/widget_test.h"

namespace korvanel {

using testing_support::accessibleName;

namespace {

// Details as an operator types them: the notes field keeps lines, not the kind of line break,
// so the notes here break with "\n" only (everyDetailSet() also has "\r" and "\r\n").
RunDetails someDetails() {
    RunDetails details;
    details.subject = "S014";
    details.session = "2";
    details.muscle = "APB";
    details.hemisphere = "right";
    details.criterion = "visible twitch";
    details.stimulator = "stimulator A";
    details.coil = "figure-of-8, 70 mm";
    details.operatorName = "Zoë";
    details.notes = "first line\nsecond line";
    return details;
}

// Shows the dialog as the main window opens it and waits until it has the keyboard.
bool showActive(DetailsDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

QWidget* focused() {
    return QApplication::focusWidget();
}

// The control that has the keyboard, as the detail it belongs to (an editable list's own text
// field counts as the list).
QString focusedDetail() {
    QWidget* widget = focused();
    if (widget && qobject_cast<QComboBox*>(widget->parentWidget())) widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

void type(const QString& text) {
    QTest::keyClicks(focused(), text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(focused(), key, modifiers);
}

}  // namespace

class DetailsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    void showsTheDetailsItIsGiven();
    void aHemisphereWrittenByHandIsKept();
    void everyDetailIsTypedByKeyboardAndReturnKeepsThem();
    void accessKeysGoToTheirDetail_data();
    void accessKeysGoToTheirDetail();
    void escapeLeavesTheDetails();
    void duringARunTheDetailsAreReadOnly();
    void everyControlSaysWhatItIsFor_data();
    void everyControlSaysWhatItIsFor();
    void noDetailTakesMoreThanItHolds();

private:
    testing_support::WidgetFixture fixture_;
};

void DetailsDialogTest::showsTheDetailsItIsGiven() {
    DetailsDialog dialog(someDetails(), false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Subject and Session"));
    QVERIFY(dialog.isModal());
    QVERIFY(!dialog.isReadOnly());
    QVERIFY(dialog.details() == someDetails());
    QVERIFY(qobject_cast<QComboBox*>(dialog.field("muscle"))->isEditable());
    QVERIFY(qobject_cast<QComboBox*>(dialog.field("criterion"))->isEditable());
    auto* hemisphere = qobject_cast<QComboBox*>(dialog.field("hemisphere"));
    QVERIFY(!hemisphere->isEditable());
    QCOMPARE(hemisphere->count(), 3);
    QCOMPARE(hemisphere->currentText(), QStringLiteral("right"));
    QCOMPARE(qobject_cast<QPlainTextEdit*>(dialog.field("notes"))->toPlainText(),
             QStringLiteral("first line\nsecond line"));
    QVERIFY(dialog.okButton && dialog.okButton->isDefault());
    QVERIFY(dialog.cancelButton);
    QVERIFY(!dialog.closeButton);
    QVERIFY(!dialog.runNote->isVisibleTo(&dialog));
    QVERIFY(dialog.subjectHint->text().contains(QStringLiteral("not the person's name")));

    // The usual choices, and nothing chosen when nothing is given.
    DetailsDialog empty(RunDetails{}, false);
    QVERIFY(empty.details() == RunDetails{});
    auto* muscle = qobject_cast<QComboBox*>(empty.field("muscle"));
    QStringList muscles;
    for (int i = 0; i < muscle->count(); ++i)
        muscles << muscle->itemText(i);
    QCOMPARE(muscles, (QStringList{"FDI", "APB", "ADM", "biceps", "other"}));
    auto* criterion = qobject_cast<QComboBox*>(empty.field("criterion"));
    QCOMPARE(criterion->count(), 3);
    QCOMPARE(criterion->itemText(0), QStringLiteral("MEP ≥ 50 µV peak-to-peak"));
    QCOMPARE(qobject_cast<QComboBox*>(empty.field("hemisphere"))->currentText(),
             QStringLiteral("not given"));
    auto* state = qobject_cast<QComboBox*>(empty.field("muscle_state"));
    QVERIFY(!state->isEditable());
    QStringList states;
    for (int i = 0; i < state->count(); ++i)
        states << state->itemText(i);
    QCOMPARE(states, (QStringList{"not given", "rest", "active"}));
}

void DetailsDialogTest::aHemisphereWrittenByHandIsKept() {
    RunDetails details;
    details.hemisphere = "both";
    DetailsDialog dialog(details, false);
    QCOMPARE(dialog.details().hemisphere, std::string("both"));
    QCOMPARE(qobject_cast<QComboBox*>(dialog.field("hemisphere"))->count(), 4);
}

// Tab goes through the details in reading order; the editable lists take typed text and
// complete it from their choices; Return keeps everything.
void DetailsDialogTest::everyDetailIsTypedByKeyboardAndReturnKeepsThem() {
    DetailsDialog dialog(RunDetails{}, false);
    QVERIFY(showActive(dialog));
    QCOMPARE(focusedDetail(), QStringLiteral("subject"));
    type(QStringLiteral("  S015 "));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("session"));
    type(QStringLiteral("3"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("muscle"));
    type(QStringLiteral("trapezius"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("muscle_state"));
    press(Qt::Key_A);  // the list jumps to "active"
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("hemisphere"));
    press(Qt::Key_L);  // the list jumps to "left"
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("criterion"));
    type(QStringLiteral("vis"));  // completed to "visible twitch"
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("stimulator"));
    type(QStringLiteral("stimulator B"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("coil"));
    type(QStringLiteral("double cone"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("operator"));
    type(QStringLiteral("op7"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("notes"));
    type(QStringLiteral("one"));
    press(Qt::Key_Return);  // a line break in the notes
    type(QStringLiteral("two"));
    press(Qt::Key_Tab);  // Tab leaves the notes
    QCOMPARE(focused(), static_cast<QWidget*>(dialog.okButton));
    QVERIFY(dialog.isVisible());
    press(Qt::Key_Return);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    RunDetails expected;
    expected.subject = "S015";
    expected.session = "3";
    expected.muscle = "trapezius";
    expected.muscleState = "active";
    expected.hemisphere = "left";
    expected.criterion = "visible twitch";
    expected.stimulator = "stimulator B";
    expected.coil = "double cone";
    expected.operatorName = "op7";
    expected.notes = "one\ntwo";
    const RunDetails got = dialog.details();
    QCOMPARE(QString::fromStdString(got.muscle), QString::fromStdString(expected.muscle));
    QCOMPARE(QString::fromStdString(got.criterion), QString::fromStdString(expected.criterion));
    QVERIFY(got == expected);
}

void DetailsDialogTest::accessKeysGoToTheirDetail_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("detail");
    QTest::newRow("Alt+S subject") << int(Qt::Key_S) << "subject";
    QTest::newRow("Alt+E session") << int(Qt::Key_E) << "session";
    QTest::newRow("Alt+M target muscle") << int(Qt::Key_M) << "muscle";
    QTest::newRow("Alt+U muscle state") << int(Qt::Key_U) << "muscle_state";
    QTest::newRow("Alt+H hemisphere") << int(Qt::Key_H) << "hemisphere";
    QTest::newRow("Alt+R criterion") << int(Qt::Key_R) << "criterion";
    QTest::newRow("Alt+T stimulator") << int(Qt::Key_T) << "stimulator";
    QTest::newRow("Alt+I coil") << int(Qt::Key_I) << "coil";
    QTest::newRow("Alt+P operator") << int(Qt::Key_P) << "operator";
    QTest::newRow("Alt+N notes") << int(Qt::Key_N) << "notes";
}

void DetailsDialogTest::accessKeysGoToTheirDetail() {
    QFETCH(int, key);
    QFETCH(QString, detail);
    for (const bool readOnly : {false, true}) {
        DetailsDialog dialog(someDetails(), readOnly);
        QVERIFY(showActive(dialog));
        // From the last detail, so that every key really moves the focus.
        dialog.field(detail == QLatin1String("notes") ? "subject" : "notes")->setFocus();
        press(Qt::Key(key), Qt::AltModifier);
        QCOMPARE(focusedDetail(), detail);
        // A screen reader names the detail by its label, read without the access-key mark.
        auto* label = dialog.findChild<QLabel*>(detail + QStringLiteral("Label"));
        QVERIFY(label);
        QCOMPARE(label->buddy(), dialog.field(detail.toStdString()));
        QCOMPARE(testing_support::labelOf(dialog.field(detail.toStdString())),
                 static_cast<QObject*>(label));
        QVERIFY(!accessibleName(label).contains(QLatin1Char('&')));
    }
}

void DetailsDialogTest::escapeLeavesTheDetails() {
    DetailsDialog dialog(someDetails(), false);
    QVERIFY(showActive(dialog));
    type(QStringLiteral("X"));
    press(Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Every detail can be reached and read, none changed; Return or Escape closes.
void DetailsDialogTest::duringARunTheDetailsAreReadOnly() {
    DetailsDialog dialog(someDetails(), true);
    QVERIFY(dialog.isReadOnly());
    QVERIFY(showActive(dialog));
    QVERIFY(dialog.runNote->isVisible());
    QVERIFY(!dialog.okButton);
    QVERIFY(!dialog.cancelButton);
    QVERIFY(dialog.closeButton && dialog.closeButton->isDefault());
    for (const DetailField& detail : kDetailFields) {
        QCOMPARE(focusedDetail(), QString::fromLatin1(detail.key));
        QWidget* control = focused();
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            QVERIFY(line->isReadOnly());
        } else {
            auto* notes = qobject_cast<QPlainTextEdit*>(control);
            QVERIFY(notes && notes->isReadOnly());
        }
        type(QStringLiteral("typed"));
        press(Qt::Key_Delete);
        press(Qt::Key_Backspace);
        press(Qt::Key_Tab);
    }
    QVERIFY(dialog.details() == someDetails());
    QCOMPARE(focused(), static_cast<QWidget*>(dialog.closeButton));
    press(Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
}

void DetailsDialogTest::everyControlSaysWhatItIsFor_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("between runs") << false;
    QTest::newRow("during a run") << true;
}

void DetailsDialogTest::everyControlSaysWhatItIsFor() {
    QFETCH(bool, readOnly);
    DetailsDialog dialog(someDetails(), readOnly);
    const QList<QWidget*> controls = testing_support::windowControls(dialog);
    // Every detail with its label, the subject's hint, and the buttons (with the run's note
    // during a run).
    const auto details = static_cast<qsizetype>(kDetailFields.size());
    QCOMPARE(controls.size(), readOnly ? details * 2 + 1 + 1 + 1 : details * 2 + 1 + 2);
    testing_support::checkControlsSayWhatTheyAreFor(controls);
    QCOMPARE(accessibleName(&dialog), QStringLiteral("Subject and Session"));
    for (const DetailField& detail : kDetailFields) {
        auto* label = qobject_cast<QLabel*>(testing_support::labelOf(dialog.field(detail.key)));
        QVERIFY2(label, detail.key);
        QCOMPARE(accessibleName(label), QString::fromUtf8(detail.label));
    }
    QVERIFY(testing_support::accessibleDescription(dialog.field("subject"))
                .contains(QStringLiteral("never the person's name")));
}

// What is typed or pasted beyond a detail's limit is not taken, so every journal holds details
// its reader takes: a line, an editable list and the notes alike.
void DetailsDialogTest::noDetailTakesMoreThanItHolds() {
    DetailsDialog dialog(RunDetails{}, false);
    QVERIFY(showActive(dialog));
    QCOMPARE(focusedDetail(), QStringLiteral("subject"));
    type(QString(int(kMaxDetailCharacters) + 5, QLatin1Char('s')));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focusedDetail(), QStringLiteral("muscle"));
    type(QString(int(kMaxDetailCharacters) + 5, QLatin1Char('m')));
    auto* notes = qobject_cast<QPlainTextEdit*>(dialog.field("notes"));
    QVERIFY(notes);
    notes->setFocus();
    notes->insertPlainText(QString(int(kMaxNotesCharacters) * 2, QLatin1Char('n')));
    QCOMPARE(notes->toPlainText().size(), qsizetype(kMaxNotesCharacters));
    type(QStringLiteral("more"));
    QCOMPARE(notes->toPlainText().size(), qsizetype(kMaxNotesCharacters));

    const RunDetails details = dialog.details();
    QCOMPARE(details.subject, std::string(kMaxDetailCharacters, 's'));
    QCOMPARE(details.muscle, std::string(kMaxDetailCharacters, 'm'));
    QCOMPARE(details.notes, std::string(kMaxNotesCharacters, 'n'));
}

}  // namespace korvanel

QTEST_MAIN(korvanel::DetailsDialogTest)
#include "details_dialog_test.moc"
