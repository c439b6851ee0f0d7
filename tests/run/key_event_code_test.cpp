/*
 * Checks keyCodeOf, which turns a Qt key release into one character code. Each data row builds a
 * QKeyEvent from a Qt key and its text and expects a code. Printable keys give the code of their
 * text, so the case follows Shift or Caps Lock. Return, keypad Enter, Tab, Backtab, space,
 * Backspace, Delete and Escape give fixed control codes even with empty or different text, and the
 * four arrows give 28 to 31. Modifier keys pressed alone, and F1, give 0.
 */
#include "run/key_event_code.h"

#include <QKeyEvent>
#include <QtTest>

namespace korvanel {

class KeyEventCodeTest : public QObject {
    Q_OBJECT
private slots:
    void codeOfTheKey_data();
    void codeOfTheKey();
};

void KeyEventCodeTest::codeOfTheKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    QTest::newRow("y") << int(Qt::Key_Y) << "y" << 121;
    QTest::newRow("Y with Shift or Caps Lock") << int(Qt::Key_Y) << "Y" << 89;
    QTest::newRow("digit 1") << int(Qt::Key_1) << "1" << 49;
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << QString(QChar(0xE9)) << 0xE9;
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r" << 13;
    QTest::newRow("Return without text") << int(Qt::Key_Return) << "" << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "" << 13;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t" << 9;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "\t" << 9;
    // Backtab still expects 9 when its text is a vertical tab, so the key rather than the text
    // decides.
    QTest::newRow("Shift+Tab with other text") << int(Qt::Key_Backtab) << "\x0b" << 9;
    QTest::newRow("space bar") << int(Qt::Key_Space) << " " << 32;
    QTest::newRow("space bar without text") << int(Qt::Key_Space) << "" << 32;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b" << 8;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString(QChar(127)) << 127;
    QTest::newRow("Delete without text") << int(Qt::Key_Delete) << "" << 127;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << 27;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "" << 28;
    QTest::newRow("right arrow") << int(Qt::Key_Right) << "" << 29;
    QTest::newRow("up arrow") << int(Qt::Key_Up) << "" << 30;
    QTest::newRow("down arrow") << int(Qt::Key_Down) << "" << 31;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << "" << 0;
    QTest::newRow("Control alone") << int(Qt::Key_Control) << "" << 0;
    QTest::newRow("Caps Lock alone") << int(Qt::Key_CapsLock) << "" << 0;
    QTest::newRow("F1") << int(Qt::Key_F1) << "" << 0;
}

void KeyEventCodeTest::codeOfTheKey() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, code);
    // Only releases are built, with no modifiers, so the code depends on the key and text alone.
    const QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCOMPARE(keyCodeOf(release), code);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::KeyEventCodeTest)
#include "key_event_code_test.moc"
