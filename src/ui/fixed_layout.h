#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace korvanel {

// The windows are laid out on a fixed grid where a point is a pixel: every control has its
// rectangle, nothing is placed by a layout manager.

// Names `control` (tests and the accessible texts find it by that name) and puts it at
// `geometry`. The rectangle is in the coordinates of `frame`, the widget the window's grid is
// drawn on, which is the control's parent or one of its ancestors; so a control inside a group
// box is given where it shows in the window. No frame: the parent's own coordinates.
template <class Control>
Control* place(Control* control, const char* name, const QRect& geometry,
               const QWidget* frame = nullptr) {
    control->setObjectName(QString::fromLatin1(name));
    const QWidget* parent = control->parentWidget();
    const QPoint origin =
        frame != nullptr && parent != nullptr ? parent->mapTo(frame, QPoint()) : QPoint();
    control->setGeometry(geometry.translated(-origin));
    return control;
}

// A font of `family` at a size in pixels, as the grid measures it.
inline QFont pixelFont(const char* family, int pixels, bool bold = false) {
    QFont font{QString::fromLatin1(family)};
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Puts a window in the middle of the primary screen's free area.
inline void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

}  // namespace korvanel
