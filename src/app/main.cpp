#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::printf("Korvanel 1.0.0: the main window is not part of this build yet.\n");
    return 0;
}
