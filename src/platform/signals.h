#pragma once

// Requests from outside to end the program: SIGTERM (what a desktop sends at logout and at
// shutdown), SIGHUP (the terminal or the session went away) and SIGINT (Ctrl+C in a terminal);
// on Windows, a console's Ctrl+C, Ctrl+Break and close, logoff and shutdown.
//
// The program ends on such a request as it ends on Quit: the answers still waiting are recorded
// and the run's journal is ended and caught up. None of that may be done inside a signal
// handler, so the handler only hands the request over: it notes which request came and makes a
// handle ready (a byte in a pipe whose other end the event loop watches), nothing else. A
// second request while the first is being carried out (a journal on a slow disk, a message
// nobody answers) ends the process at once, by that request's own default action.
//
// The handlers are process-wide: catchEndRequests is called once, by the program's start-up.

#include <optional>
#include <string>

#include "platform/native_handle.h"

namespace korvanel::platform {

// Installs the handlers and returns the handle that becomes ready when the first request has
// come; nothing when the hand-over cannot be set up (a request then ends the program at once,
// by its default action, as it would without the handlers).
std::optional<NativeHandle> catchEndRequests();

// Once the handle is ready: empties it and returns the name of the request ("SIGTERM"), or
// an empty text when none has come.
std::string takeEndRequest();

// Called after the program has ended as Quit ends it: when a request ended it, the process
// ends now by that request's own default action, so that whoever started the program (a shell,
// a session manager) learns that it was ended from outside; otherwise returns.
void endAsRequested();

}  // namespace korvanel::platform
