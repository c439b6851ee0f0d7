// An empty Qt window of the main window's size: what the program's start is measured against
// (bench/startup_bench.cpp).

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(833, 640);
    window.show();
    return app.exec();
}
