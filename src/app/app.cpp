#include "app/app.h"

#include "ui/menu_bar1.h"

namespace korvanel {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    // The per-user data folder (the run journals) is named after the program alone:
    // ~/.local/share/korvanel on Linux.
    setApplicationName(QStringLiteral("korvanel"));
    setOrganizationName(QString());
    setApplicationVersion(QStringLiteral(KORVANEL_VERSION));
    menuBar_ = std::make_unique<MenuBar1>();
}

App::~App() = default;

}  // namespace korvanel
