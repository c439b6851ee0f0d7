#include "input/key_event_code.h"

#include <QKeyEvent>

#include "format/key_names.h"

namespace korvanel {
namespace {

constexpr int kEscape = 27;

// The code of a key that types no character, whatever text the platform sends along (some
// send private characters with the function keys); 0 for any other key.
int codeOfKeyWithoutCharacter(int key) {
    const int function = key - Qt::Key_F1 + 1;
    if (function >= 1 && function <= keycode::kFunctionKeyCount) {
        return keycode::functionKey(function);
    }
    switch (key) {
        case Qt::Key_Left: return keycode::kLeft;
        case Qt::Key_Right: return keycode::kRight;
        case Qt::Key_Up: return keycode::kUp;
        case Qt::Key_Down: return keycode::kDown;
        case Qt::Key_Insert: return keycode::kInsert;
        case Qt::Key_Home: return keycode::kHome;
        case Qt::Key_End: return keycode::kEnd;
        case Qt::Key_PageUp: return keycode::kPageUp;
        case Qt::Key_PageDown: return keycode::kPageDown;
        case Qt::Key_Clear: return keycode::kClear;
        case Qt::Key_Pause: return keycode::kPause;
        case Qt::Key_Print: return keycode::kPrint;
        case Qt::Key_Menu: return keycode::kMenu;
        default: return 0;
    }
}

// The keys whose character some platforms leave out of the event's text.
int codeOfCharacterKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return keycode::kReturn;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return keycode::kTab;
        case Qt::Key_Backspace: return keycode::kBackspace;
        case Qt::Key_Delete: return keycode::kDelete;
        case Qt::Key_Space: return keycode::kSpace;
        case Qt::Key_Escape: return kEscape;
        default: return 0;
    }
}

}  // namespace

int keyCodeOf(const QKeyEvent& event) {
    const int key = event.key();
    if (const int code = codeOfKeyWithoutCharacter(key)) return code;
    // Shift+Tab is the Tab key whatever text comes along.
    if (key == Qt::Key_Backtab) return keycode::kTab;
    const QList<uint> text = event.text().toUcs4();
    if (!text.isEmpty()) return static_cast<int>(text.front());
    return codeOfCharacterKey(key);
}

}  // namespace korvanel
