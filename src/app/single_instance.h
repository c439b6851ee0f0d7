#pragma once

#include <QPointer>
#include <QWidget>

namespace korvanel {

// Each window class has at most one instance: asking for it yields the open window, or creates
// a new one when none is open. A window that is closed is discarded (WA_DeleteOnClose), so the
// next request starts again from its layout values.
template <class Window>
class SingleInstance {
public:
    static Window* instance() {
        if (window_.isNull()) {
            window_ = new Window();
            window_->setAttribute(Qt::WA_DeleteOnClose);
        }
        return window_.data();
    }

    // The open window, or nullptr when none is open.
    static Window* existing() { return window_.data(); }

private:
    static inline QPointer<Window> window_;
};

}  // namespace korvanel
