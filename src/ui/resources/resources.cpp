#include "ui/resources/resources.h"

#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE has to be used outside any namespace. Calling it also pulls the compiled
// resources out of the static library into every program that links it.
static void registerKorvanelResources() {
    Q_INIT_RESOURCE(korvanel_resources);
}

namespace korvanel {

void initResources() {
    static const bool registered = [] {
        registerKorvanelResources();
        return true;
    }();
    (void)registered;
}

QString resourcePath(const char* name) {
    initResources();
    return QStringLiteral(":/") + QString::fromUtf8(name);
}

QString resourceUrl(const char* name) {
    initResources();
    return QStringLiteral("qrc:/") + QString::fromUtf8(name);
}

namespace {

// A vector resource rendered at `size` (its own size when empty); a null image if it cannot be.
QImage rendered(const char* name, QSize size = {}) {
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) return QImage();
    QImage image(size.isEmpty() ? renderer.defaultSize() : size,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

}  // namespace

QImage splashPicture() {
    static const QImage picture = rendered(kSplashPicture);
    return picture;
}

QIcon programIcon() {
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256}) {
        const QImage image = rendered(kProgramIcon, QSize(side, side));
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace korvanel
