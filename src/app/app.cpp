#include "app/app.h"

#include "runs/runs_folder.h"
#include "ui/menu_bar1.h"

namespace korvanel {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kApplicationName));
    setOrganizationName(QString());
    setApplicationVersion(QStringLiteral(KORVANEL_VERSION));
    menuBar_ = std::make_unique<MenuBar1>();
}

App::~App() = default;

}  // namespace korvanel
