// A question box: its buttons named and described, Return for the default button, Escape for
// the escape button, a click for any button, and the index of the one that answered (none when
// the program's ending closed it).

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "support/widget_test.h"
#include "ui/question_box.h"

namespace korvanel {

using testing_support::whenModalOpens;

namespace {

// Three buttons: "Yes" (the default), a standard Cancel (the escape button) between them, and
// "Other".
Question threeButtons() {
    // The Question is built with designated initializers, and the buttons' indices are their
    // places in the list: Yes 0, Cancel 1, Other 2. Cancel has no caption or object name, so the
    // tests reach it through box->button(QMessageBox::Cancel), not findChild.
    return {.title = QStringLiteral("Title"),
            .text = QStringLiteral("Go on?"),
            .objectName = QStringLiteral("Asked"),
            .buttons = {{.caption = QStringLiteral("&Yes"),
                         .objectName = QStringLiteral("YesButton"),
                         .description = QStringLiteral("Goes on")},
                        {.description = QStringLiteral("Stops"), .standard = QMessageBox::Cancel},
                        {.caption = QStringLiteral("&Other"),
                         .objectName = QStringLiteral("OtherButton"),
                         .description = QStringLiteral("Something else"),
                         .role = QMessageBox::ActionRole}},
            .defaultButton = 0,
            .escapeButton = 1};
}

}  // namespace

class QuestionBoxTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: a fresh temporary working folder, and warnings that fail the
    // test, so a warning raised inside askQuestion fails the function too.
    void init() { QVERIFY(fixture_.setUp()); }
    void cleanup() { fixture_.tearDown(); }

    // askQuestion waits in the modal box until it is answered, so everything about the box is read
    // from inside the whenModalOpens action. The action ends with Escape, which lets askQuestion
    // return, and only then are the collected values compared.
    void theBoxShowsItsQuestionAndButtons() {
        QWidget parent;
        QString title, text, name;
        QStringList descriptions;
        QPushButton* defaultButton = nullptr;
        bool cancelIsStandard = false;
        // Captures the locals by reference: the action runs from a timer while askQuestion still
        // waits, so they are alive.
        auto ran = whenModalOpens<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            name = box->objectName();
            auto* yes = box->findChild<QPushButton*>(QStringLiteral("YesButton"));
            auto* other = box->findChild<QPushButton*>(QStringLiteral("OtherButton"));
            QAbstractButton* cancel = box->button(QMessageBox::Cancel);
            cancelIsStandard = cancel != nullptr;
            // A button that is not found adds an empty string, so the list compare below shows
            // which description is missing instead of dereferencing null.
            for (QAbstractButton* button : {static_cast<QAbstractButton*>(yes), cancel,
                                            static_cast<QAbstractButton*>(other)}) {
                descriptions << (button ? button->accessibleDescription() : QString());
            }
            defaultButton = box->defaultButton();
            // These compares count against the running test function, as the ones after
            // askQuestion do.
            QCOMPARE(defaultButton, yes);
            QCOMPARE(box->escapeButton(), cancel);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // Escape answers with the escape button, index 1.
        QCOMPARE(askQuestion(&parent, threeButtons()), std::size_t{1});
        QVERIFY(*ran);
        QCOMPARE(title, QStringLiteral("Title"));
        QCOMPARE(text, QStringLiteral("Go on?"));
        QCOMPARE(name, QStringLiteral("Asked"));
        QVERIFY(cancelIsStandard);
        QCOMPARE(descriptions, (QStringList{"Goes on", "Stops", "Something else"}));
    }

    // Each row names one way to answer and the index it must give; "Alt+O" exercises the mnemonic
    // that the & in "&Other" sets.
    void theAnswerIsTheIndexOfTheButton_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("expected");
        QTest::newRow("Return") << "Return" << 0;
        QTest::newRow("Escape") << "Escape" << 1;
        QTest::newRow("click on Yes") << "YesButton" << 0;
        QTest::newRow("click on Cancel") << "Cancel" << 1;
        QTest::newRow("click on Other") << "OtherButton" << 2;
        QTest::newRow("Alt+O") << "Alt+O" << 2;
    }
    void theAnswerIsTheIndexOfTheButton() {
        QFETCH(QString, how);
        QFETCH(int, expected);
        QWidget parent;
        auto ran = whenModalOpens<QMessageBox>([how](QMessageBox* box) {
            if (how == "Return") {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (how == "Escape") {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (how == "Alt+O") {
                QTest::keyClick(box, Qt::Key_O, Qt::AltModifier);
            } else if (how == "Cancel") {
                QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            } else {
                // The remaining rows, "YesButton" and "OtherButton", are object names of captioned
                // buttons, found with findChild.
                QTest::mouseClick(box->findChild<QPushButton*>(how), Qt::LeftButton);
            }
        });
        // The expected int is cast to std::size_t, the type askQuestion returns.
        QCOMPARE(askQuestion(&parent, threeButtons()), static_cast<std::size_t>(expected));
        QVERIFY(*ran);
    }

    // The title bar's close button is Escape's answer; a box that the program's ending takes
    // down (a logout while it is open) has no answer at all, so no caller takes it for one.
    void closingIsTheEscapeAnswerAndTheProgramsEndNone() {
        // First half: close(), as from the title bar's close button, gives 1, the same as Escape.
        QWidget parent;
        auto closed = whenModalOpens<QMessageBox>([](QMessageBox* box) { box->close(); });
        QCOMPARE(askQuestion(&parent, threeButtons()), std::size_t{1});
        QVERIFY(*closed);

        // Second half: askQuestion is started from a zero-delay timer, so it runs inside
        // QCoreApplication::exec(). The action's exit(0) then ends the program's event loop while
        // the box is still open. answer starts at 0 so that a kept value is visible.
        std::size_t answer = 0;
        std::shared_ptr<bool> ended;
        QTimer::singleShot(0, &parent, [&] {
            ended = whenModalOpens<QMessageBox>([](QMessageBox*) { QCoreApplication::exit(0); });
            answer = askQuestion(&parent, threeButtons());
        });
        // exec() returns the 0 that the action passed to exit().
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(ended && *ended);
        QCOMPARE(answer, kNoAnswer);
    }

private:
    // A single fixture serves every test function: set up in init() and torn down in cleanup()
    // around each one.
    testing_support::WidgetFixture fixture_;
};

}  // namespace korvanel

QTEST_MAIN(korvanel::QuestionBoxTest)
#include "question_box_test.moc"
