#pragma once

#include <QDialog>
#include <QLabel>

#include <optional>

class QKeyEvent;

namespace korvanel {

// The key-capture dialog "Select a key": waits for one key press and keeps its code
// (keyCodeOf). Every key that types a character is taken, Return (13), Tab (9), Space (32),
// Backspace (8), Delete (127) and Escape (27) included, and so are the keys without a
// character that foot switches and clickers send (Page Up/Down, Home, End, Insert, F1..F24
// ...). The arrow keys and a modifier alone (Shift, Control, Alt, Caps Lock ...) are passed
// over and the dialog keeps waiting. Closed any other way (the window manager), it has
// captured nothing.
class Window3 : public QDialog {
    Q_OBJECT

public:
    explicit Window3(QWidget* parent = nullptr);

    // Opens a fresh dialog modally and returns once it has closed: the captured key code, or
    // nothing when it was closed without a key.
    static std::optional<int> capture(QWidget* parent);

    // Takes the key with this code and closes, unless it is an arrow or a modifier alone (0).
    void Event_KeyDown(int code);

    std::optional<int> capturedKey() const { return captured_; }

    QLabel* StaticText1;

protected:
    // Every key press reaches Event_KeyDown: Tab does not move the focus, Escape does not
    // cancel, Return presses no button, and no shortcut elsewhere takes the key first.
    bool event(QEvent* event) override;

private:
    std::optional<int> captured_;
};

}  // namespace korvanel
