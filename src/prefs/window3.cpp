/*
 * Implements the key-capture dialog: a small fixed-size modal window whose only control is its
 * instruction label. capture() builds a fresh dialog, runs it with exec() and reads capturedKey()
 * afterwards. event() sends every key press to Event_KeyDown, which stores the code and closes the
 * dialog with accept(). A key it refuses leaves the dialog open and waiting.
 */
#include "prefs/window3.h"

#include <QKeyEvent>
#include <QPointer>

#include "format/key_names.h"
#include "input/key_event_code.h"
#include "input/response_keyboard.h"
#include "ui/accessible_texts.h"
#include "ui/fixed_layout.h"

namespace korvanel {
namespace {

bool isArrowCode(int code) {
    return code == keycode::kLeft || code == keycode::kRight || code == keycode::kUp ||
           code == keycode::kDown;
}

}  // namespace

Window3::Window3(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Select a key");
    setFixedSize(348, 81);
    setModal(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every key pressed here is the key chosen, during a run too.
    ResponseKeyboard::letKeepEveryKey(this);

    StaticText1 = new QLabel(this);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setGeometry(20, 14, 308, 61);
    StaticText1->setWordWrap(true);
    StaticText1->setText("Press the key to use. The arrow keys cannot be chosen.");

    // The dialog itself takes the key, so a screen reader announcing it says what to do.
    setAccessibleDescription("Press the key to use; it is taken at once");
    describeControls(*this, {{"StaticText1", nullptr, "How to choose the key"}});

    centreOnScreen(*this);
}

std::optional<int> Window3::capture(QWidget* parent) {
    // QPointer becomes null if the parent deletes the dialog during exec(), so nothing afterwards
    // touches a freed object.
    QPointer<Window3> dialog = new Window3(parent);
    dialog->exec();
    if (dialog.isNull()) return std::nullopt;  // its parent went away meanwhile
    const std::optional<int> key = dialog->capturedKey();
    // The dialog has a parent, so without this delete every capture would leave one hidden dialog
    // alive until the parent itself is destroyed.
    delete dialog.data();
    return key;
}

void Window3::Event_KeyDown(int code) {
    // A refused code returns without accept(), so the dialog stays open for the next key.
    if (code <= 0 || isArrowCode(code)) return;
    captured_ = code;
    accept();
}

bool Window3::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key here as an ordinary KeyPress rather than
    // firing a shortcut of the parent window.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true afterwards keeps QDialog's own key handling from ever running.
        Event_KeyDown(keyCodeOf(*key));
        return true;
    }
    return QDialog::event(event);
}

}  // namespace korvanel
