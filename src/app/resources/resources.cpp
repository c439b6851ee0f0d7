#include "app/resources/resources.h"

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

QImage splashPicture() {
    static const QImage picture = [] {
        QSvgRenderer renderer(resourcePath(kSplashPicture));
        if (!renderer.isValid()) return QImage();
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        return image;
    }();
    return picture;
}

}  // namespace korvanel
