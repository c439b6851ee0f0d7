#include "app/shell.h"

#include "app/app.h"
#include "display/window1.h"
#include "ui/file_types.h"
#include "ui/resources/resources.h"
#include "ui/single_instance.h"

namespace korvanel {

Window1* startUp() {
    Window1* window = SingleInstance<Window1>::instance();
    window->show();
    return window;
}

int runApplication(int& argc, char** argv) {
    fileTypes();  // the file-type set is built first
    App app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    startUp();
    return app.exec();
}

}  // namespace korvanel
