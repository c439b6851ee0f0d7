/*
 * Paints the backdrop at the top-left corner, unscaled, and then lets paintHandler draw over it.
 */
#include "display/canvas.h"

#include <QPainter>

namespace korvanel {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    // The widget never takes focus, so the keys stay with the window's other controls.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);  // a repaint starts from the erased background
}

void Canvas::setBackdrop(const QImage& picture) {
    backdrop_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setClipRect(rect());
    if (!backdrop_.isNull()) painter.drawImage(0, 0, backdrop_);
    if (paintHandler) paintHandler(painter);
}

}  // namespace korvanel
