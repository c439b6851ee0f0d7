#include "app/app.h"

#include "app/menu_bar1.h"

namespace korvanel {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Korvanel"));
    setApplicationVersion(QStringLiteral(KORVANEL_VERSION));
    menuBar_ = std::make_unique<MenuBar1>();
}

App::~App() = default;

}  // namespace korvanel
