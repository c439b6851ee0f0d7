#include "ui/resources/resources.h"

#include <QPainter>
#include <QSvgRenderer>

#include <future>
#include <memory>
#include <vector>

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

constexpr int kIconSides[] = {16, 32, 48, 64, 128, 256};

std::vector<QImage> renderIcon() {
    std::vector<QImage> sides;
    for (const int side : kIconSides)
        sides.push_back(rendered(kProgramIcon, {side, side}));
    return sides;
}

// The pictures the main window's start needs: the splash picture, then the program's icon at
// every side it is offered in.
struct StartPictures {
    std::shared_future<QImage> splash;
    std::shared_future<std::vector<QImage>> icon;
    std::future<void> rendering;  // the thread that renders them, joined at the end
};

// Rendered once: on a thread of their own when startRenderingPictures came first, or else on
// the spot by the first that needs them. Only the GUI thread calls this.
StartPictures& startPictures(bool onAThreadOfItsOwn) {
    static StartPictures pictures;
    if (pictures.splash.valid()) return pictures;
    auto splash = std::make_shared<std::promise<QImage>>();
    auto icon = std::make_shared<std::promise<std::vector<QImage>>>();
    pictures.splash = splash->get_future().share();
    pictures.icon = icon->get_future().share();
    auto render = [splash, icon] {
        splash->set_value(rendered(kSplashPicture));
        icon->set_value(renderIcon());
    };
    if (onAThreadOfItsOwn) {
        pictures.rendering = std::async(std::launch::async, render);
    } else {
        render();
    }
    return pictures;
}

}  // namespace

void startRenderingPictures() {
    initResources();
    startPictures(true);
}

QImage splashPicture() {
    return startPictures(false).splash.get();
}

QIcon programIcon() {
    QIcon icon;
    for (const QImage& image : startPictures(false).icon.get()) {
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace korvanel
