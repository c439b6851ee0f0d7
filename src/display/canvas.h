#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

namespace korvanel {

// A drawing area in two layers: first its backdrop picture, then whatever its paint handler
// draws. It never takes the keyboard focus.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    void setBackdrop(const QImage& picture);
    const QImage& backdrop() const { return backdrop_; }

    // Draws the second layer; called on every repaint with a painter clipped to the canvas.
    std::function<void(QPainter&)> paintHandler;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage backdrop_;
};

}  // namespace korvanel
