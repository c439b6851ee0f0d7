#include "app/shell.h"

#include <cstdio>

#include "app/app.h"
#include "app/command_line.h"
#include "app/end_requests.h"
#include "app/one_program.h"
#include "display/window1.h"
#include "ui/file_types.h"
#include "ui/resources/resources.h"
#include "ui/single_instance.h"

namespace korvanel {

Window1* startUp() {
    // The graph area's picture and the icon are rendered on a thread of their own while the
    // window is built.
    startRenderingPictures();
    Window1* window = SingleInstance<Window1>::instance();
    QApplication::setWindowIcon(programIcon());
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
    // From here a logout or Ctrl+C ends the program as Quit does.
    const EndRequests endRequests;
    // A second start brings the running copy forward and ends.
    OneProgram one(programMeetingFolder());
    if (one.anotherIsRunning()) return 0;
    if (!one.isListening()) {
        // Not stopped for it, but not kept from a second copy either: said where it can be read.
        const QByteArray why = one.problem().toUtf8();
        std::fputs("korvanel: runs without the one-program check: ", stderr);
        std::fputs(why.constData(), stderr);
        std::fputs("\n", stderr);
    }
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
