#include "ui/resources/resources.h"

#include <QPainter>
#include <QSvgRenderer>

#include <future>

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

// The splash picture's rendering, started once; on a thread of its own when started by
// startRenderingSplashPicture, else at once on the caller's.
std::shared_future<QImage>& splashRendering() {
    static std::shared_future<QImage> rendering;
    return rendering;
}

}  // namespace

void startRenderingSplashPicture() {
    std::shared_future<QImage>& rendering = splashRendering();
    if (rendering.valid()) return;
    initResources();
    rendering = std::async(std::launch::async, [] { return rendered(kSplashPicture); }).share();
}

QImage splashPicture() {
    static const QImage picture = [] {
        std::shared_future<QImage>& rendering = splashRendering();
        if (!rendering.valid()) {
            std::promise<QImage> here;
            here.set_value(rendered(kSplashPicture));
            rendering = here.get_future().share();
        }
        return rendering.get();
    }();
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
