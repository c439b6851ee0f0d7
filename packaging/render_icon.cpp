// Renders the program's SVG icon as PNG pictures in the sizes desktop menus ask for:
//   korvanel_render_icon <icon.svg> <folder> <size>...
//   -> <folder>/<size>x<size>/apps/korvanel.png for each size
// The icon's only source is the SVG; the pictures are made from it at build time.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: korvanel_render_icon ICON.svg FOLDER SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "korvanel_render_icon: cannot read %s as SVG\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&isNumber);
        if (!isNumber || size < 8 || size > 1024) {
            std::fprintf(stderr, "korvanel_render_icon: %s is no icon size (8 to 1024)\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString sub = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = folder.filePath(sub + QStringLiteral("/korvanel.png"));
        if (!folder.mkpath(sub) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "korvanel_render_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
