#include "run/key_event_code.h"

#include <QKeyEvent>

#include "format/key_names.h"

namespace korvanel {
namespace {

constexpr int kEscape = 27;

// The keys whose character some platforms leave out of the event's text.
int codeOfKey(int key) {
    switch (key) {
        case Qt::Key_Left: return keycode::kLeft;
        case Qt::Key_Right: return keycode::kRight;
        case Qt::Key_Up: return keycode::kUp;
        case Qt::Key_Down: return keycode::kDown;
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

// Keys whose code does not depend on the text the platform sends with them: the arrows type
// nothing, and Shift+Tab is the Tab key whatever text comes along.
bool hasFixedCode(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
           key == Qt::Key_Down || key == Qt::Key_Backtab;
}

}  // namespace

int keyCodeOf(const QKeyEvent& event) {
    if (hasFixedCode(event.key())) return codeOfKey(event.key());
    const QList<uint> text = event.text().toUcs4();
    if (!text.isEmpty()) return static_cast<int>(text.front());
    return codeOfKey(event.key());
}

}  // namespace korvanel
