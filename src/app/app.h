#pragma once

#include <QApplication>

#include <memory>

namespace korvanel {

class MenuBar1;

// The application object: the toolkit's application with the program's name and version
// (1.0.0) and the application's own menu bar. On platforms with one menu bar for the whole
// program (macOS) that bar serves every window and is built with the application; elsewhere
// each window shows its own, and this one is built hidden when first asked for, so that the
// main window's start does not wait for it.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    MenuBar1* menuBar() const;

private:
    mutable std::unique_ptr<MenuBar1> menuBar_;
};

}  // namespace korvanel
