#include "app/shell.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    const int status = korvanel::runApplication(argc, argv);
    // Ended from outside (a logout, Ctrl+C): once ended as Quit ends it, the process ends as
    // the request asked, so that whoever sent it learns how it ended.
    korvanel::platform::endAsRequested();
    return status;
}
