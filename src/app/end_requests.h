#pragma once

// A request from outside to end the program (a logout's SIGTERM, a terminal's SIGHUP or Ctrl+C)
// ends it as Quit does: the event loop ends, and what ends a run at Quit follows (the answers
// still waiting recorded, the journal's end line, the journal caught up). The request reaches
// the event thread through the handle of platform/signals.h; nothing runs in the handler.

#include <QObject>

namespace korvanel {

class EndRequests : public QObject {
    Q_OBJECT
public:
    // Catches the requests from now on; without a hand-over (none could be set up) a request
    // ends the program by its default action, as before.
    explicit EndRequests(QObject* parent = nullptr);

private:
    // On the event thread: the request is taken, and the program quits as on Quit.
    void quitAsRequested();
};

}  // namespace korvanel
