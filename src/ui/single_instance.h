#pragma once

#include <QPointer>
#include <QWidget>

namespace korvanel {

// Each window class has at most one instance: asking for it yields the open window, or creates
// a new one when none is open. A window that is closed is discarded (WA_DeleteOnClose), so the
// next request starts again from its layout values. A window that has been closed but not yet
// deleted (its deletion waits for the event loop) counts as gone: it is never handed out again.
template <class Window>
class SingleInstance {
public:
    static Window* instance() {
        if (window_.isNull() || isClosed(window_.data())) {
            window_ = new Window();
            window_->setAttribute(Qt::WA_DeleteOnClose);
        }
        return window_.data();
    }

    // The open window, or nullptr when none is open.
    static Window* existing() {
        return window_.isNull() || isClosed(window_.data()) ? nullptr : window_.data();
    }

private:
    // Closing a window that deletes itself on close clears that flag and schedules the deletion.
    // (A modal dialog's exec() clears the flag too, while the dialog is still shown.)
    static bool isClosed(const Window* window) {
        return !window->testAttribute(Qt::WA_DeleteOnClose) && !window->isVisible();
    }

    static inline QPointer<Window> window_;
};

}  // namespace korvanel
