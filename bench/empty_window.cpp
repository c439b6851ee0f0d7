// An empty Qt window of the main window's size: what the program's start is measured against
// (bench/startup_bench.cpp). Built a second time as text_window, it draws one line of text in
// the desktop's font, which starts the font system the empty window never needs.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(833, 640);
#ifdef KORVANEL_TEXT_WINDOW
    QLabel line(QStringLiteral("Motor threshold"), &window);
    line.move(20, 20);
#endif
    window.show();
    return app.exec();
}
