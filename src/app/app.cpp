#include "app/app.h"

#include "ui/menu_bar1.h"

namespace korvanel {

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's per-user folders are named after the program alone: the details' settings live in
    // ~/.config/korvanel on Linux. The journals' folder is not Qt's and does not follow this
    // name: userJournalFolder() (platform/user_folders.h) takes it from the environment at each
    // START, $XDG_DATA_HOME or $HOME on Linux, the local application data folder on Windows.
    setApplicationName(QStringLiteral("korvanel"));
    setOrganizationName(QString());
    setApplicationVersion(QStringLiteral(KORVANEL_VERSION));
#ifdef Q_OS_MACOS
    menuBar();  // the program's one menu bar, there from the start
#endif
}

MenuBar1* App::menuBar() const {
    if (!menuBar_) menuBar_ = std::make_unique<MenuBar1>();
    return menuBar_.get();
}

App::~App() = default;

}  // namespace korvanel
