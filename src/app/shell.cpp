#include "app/shell.h"

#include <cstdio>

#include "app/app.h"
#include "app/command_line.h"
#include "app/one_program.h"
#include "display/window1.h"
#include "ui/file_types.h"
#include "ui/resources/resources.h"
#include "ui/single_instance.h"

namespace korvanel {

Window1* startUp() {
    Window1* window = SingleInstance<Window1>::existing();
    if (!window) {
        // The graph area's picture is rendered on a thread of its own while the window is built.
        startRenderingSplashPicture();
        window = SingleInstance<Window1>::instance();
        // The icon is rendered and handed to the window manager once the window has been
        // painted: the first paint does not wait for it.
        QObject::connect(window, &Window1::startUpFinished, window,
                         [] { QApplication::setWindowIcon(programIcon()); });
    }
    window->show();
    return window;
}

int runApplication(int& argc, char** argv) {
    if (const auto answer = answerCommandLine(argc, argv)) {
        std::fputs(answer->text.c_str(), stdout);
        return answer->status;
    }
    fileTypes();  // the file-type set is built first
    App app(argc, argv);
    // A second start brings the running copy forward and ends.
    OneProgram one(programSocketPath());
    if (one.anotherIsRunning()) return 0;
    Window1* window = startUp();
    QObject::connect(&one, &OneProgram::comeForward, window, [] {
        if (Window1* shown = SingleInstance<Window1>::existing()) {
            shown->showNormal();
            shown->raise();
            shown->activateWindow();
        }
    });
    return app.exec();
}

}  // namespace korvanel
