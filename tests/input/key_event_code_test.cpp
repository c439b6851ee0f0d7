/*
 * Table-driven test of keyCodeOf: each row builds a key release event from a Qt key, its text and
 * its modifiers, and checks the integer code the function returns. A typed character gives its own
 * code point, with case kept. Return, Enter, Tab, Backtab, Space, Backspace and Delete give fixed
 * control codes whether or not the event carries text. Arrows give 28 to 31 and modifier or lock
 * keys alone give 0. Keys that type nothing give codes from 1200000 upward that ignore Shift, the
 * keypad flag and private-use text.
 */
#include "input/key_event_code.h"

#include <QKeyEvent>
#include <QtTest>

namespace korvanel {

class KeyEventCodeTest : public QObject {
    Q_OBJECT
private slots:
    void codeOfTheKey_data();
    void codeOfTheKey();
};

// Key and modifiers are stored as plain ints and cast back to Qt types when the event is built;
// code is the value keyCodeOf must return.
void KeyEventCodeTest::codeOfTheKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");

    QTest::newRow("y") << int(Qt::Key_Y) << "y" << 0 << 121;
    // Case is kept: the same Qt key with upper-case text gives 89, not the 121 of the row before.
    QTest::newRow("Y with Shift or Caps Lock") << int(Qt::Key_Y) << "Y" << 0 << 89;
    QTest::newRow("digit 1") << int(Qt::Key_1) << "1" << 0 << 49;
    // A character beyond ASCII is returned as its code point, 0xE9 here.
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << QString(QChar(0xE9)) << 0 << 0xE9;
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r" << 0 << 13;
    // Return with empty text still gives 13, so for these keys the code comes from the key and not
    // from the text.
    QTest::newRow("Return without text") << int(Qt::Key_Return) << "" << 0 << 13;
    // Keypad Enter folds into the same 13 as Return.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "" << 0 << 13;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "\t" << 0 << 9;
    // Backtab folds into Tab's 9, and the next row shows that other text on the event does not
    // change that.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "\t" << 0 << 9;
    QTest::newRow("Shift+Tab with other text") << int(Qt::Key_Backtab) << "\x0b" << 0 << 9;
    QTest::newRow("space bar") << int(Qt::Key_Space) << " " << 0 << 32;
    QTest::newRow("space bar without text") << int(Qt::Key_Space) << "" << 0 << 32;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b" << 0 << 8;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString(QChar(127)) << 0 << 127;
    QTest::newRow("Delete without text") << int(Qt::Key_Delete) << "" << 0 << 127;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "" << 0 << 27;
    // The four arrows take the codes 28 to 31, in the order left, right, up, down.
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "" << 0 << 28;
    QTest::newRow("right arrow") << int(Qt::Key_Right) << "" << 0 << 29;
    QTest::newRow("up arrow") << int(Qt::Key_Up) << "" << 0 << 30;
    QTest::newRow("down arrow") << int(Qt::Key_Down) << "" << 0 << 31;
    // Modifier and lock keys pressed alone give 0.
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << "" << 0 << 0;
    QTest::newRow("Control alone") << int(Qt::Key_Control) << "" << 0 << 0;
    QTest::newRow("Caps Lock alone") << int(Qt::Key_CapsLock) << "" << 0 << 0;
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << "" << 0 << 0;
    QTest::newRow("Meta alone") << int(Qt::Key_Meta) << "" << 0 << 0;
    QTest::newRow("AltGr alone") << int(Qt::Key_AltGr) << "" << 0 << 0;
    QTest::newRow("Num Lock alone") << int(Qt::Key_NumLock) << "" << 0 << 0;

    // Keys that type no character, as foot switches and clickers send them.
    const int keypad = int(Qt::KeypadModifier);
    // Function keys F1 to F24 give 1200000 plus their number; F5, for example, gives 1200005.
    QTest::newRow("F1") << int(Qt::Key_F1) << "" << 0 << 1200001;
    QTest::newRow("F5") << int(Qt::Key_F5) << "" << 0 << 1200005;
    // Shift does not change the code of a key that types no character.
    QTest::newRow("Shift+F5") << int(Qt::Key_F5) << "" << int(Qt::ShiftModifier) << 1200005;
    // A private-use character in the text does not override the function key's code.
    QTest::newRow("F5 with a private character")
        << int(Qt::Key_F5) << QString(QChar(0xF708)) << 0 << 1200005;
    QTest::newRow("F12") << int(Qt::Key_F12) << "" << 0 << 1200012;
    QTest::newRow("F24") << int(Qt::Key_F24) << "" << 0 << 1200024;
    // F25 lies past the F1 to F24 range and gives 0.
    QTest::newRow("F25") << int(Qt::Key_F25) << "" << 0 << 0;
    // Editing and navigation keys take 1200101 upward: Insert, Home, End, Page Up, Page Down,
    // Clear, Pause, Print and Menu.
    QTest::newRow("Insert") << int(Qt::Key_Insert) << "" << 0 << 1200101;
    QTest::newRow("Home") << int(Qt::Key_Home) << "" << 0 << 1200102;
    QTest::newRow("End") << int(Qt::Key_End) << "" << 0 << 1200103;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "" << 0 << 1200104;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "" << 0 << 1200105;
    // The keypad flag leaves the code as it is: keypad Page Down gives the same code as plain Page
    // Down.
    QTest::newRow("keypad Page Down") << int(Qt::Key_PageDown) << "" << keypad << 1200105;
    // Keypad 5 without Num Lock arrives as Key_Clear, which has its own code, 1200106.
    QTest::newRow("keypad 5 without Num Lock") << int(Qt::Key_Clear) << "" << keypad << 1200106;
    // With Num Lock the keypad types a character, and that character's code wins: 51 for 3.
    QTest::newRow("keypad 3 with Num Lock") << int(Qt::Key_3) << "3" << keypad << 51;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << "+" << keypad << 43;
    QTest::newRow("Pause") << int(Qt::Key_Pause) << "" << 0 << 1200107;
    QTest::newRow("Print") << int(Qt::Key_Print) << "" << 0 << 1200108;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << "" << 0 << 1200109;
}

void KeyEventCodeTest::codeOfTheKey() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    // Each row is checked on a KeyRelease, the event type on which the response tests count an
    // answer.
    const QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(keyCodeOf(release), code);
}

}  // namespace korvanel

QTEST_MAIN(korvanel::KeyEventCodeTest)
#include "key_event_code_test.moc"
