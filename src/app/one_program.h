#pragma once

// Korvanel runs once per user session, as desktop programs do: two copies would offer and
// continue the same interrupted run and append to the same journal. The first program listens
// on a local socket of the user's own; a later start connects to it, which brings the running
// copy's main window to the front, and then ends with status 0.
//
// The socket lies in the session's runtime folder ($XDG_RUNTIME_DIR, the user's own), or, where
// there is none, in the temporary folder under a name made of the user's id and a hash of the
// home folder. A socket left behind by a copy that crashed answers no one: it is removed and
// taken over. A lock on a file beside it makes "is one running? else I am the one" a single
// step, so two programs started at once never both listen; the kernel releases the lock when
// its holder ends, however it ends, and the file stays for the next start (nothing is synced or
// removed on the way to the window). The socket is a plain Unix socket that only the user may
// connect to, removed again when the program ends.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace korvanel {

// Where the socket of this user's session lies, from the environment as it is now.
QString programSocketPath();

class OneProgram : public QObject {
    Q_OBJECT
public:
    explicit OneProgram(QString socketPath, QObject* parent = nullptr);
    ~OneProgram() override;
    OneProgram(const OneProgram&) = delete;
    OneProgram& operator=(const OneProgram&) = delete;

    // True when another copy is running on the socket: it has been asked to bring its window
    // to the front, and this one should end. False when this program is the one: it listens
    // from now on (or, when the socket cannot be made at all, runs without it: a start is
    // never stopped for a socket).
    bool anotherIsRunning();

    bool isListening() const { return listener_ >= 0; }

signals:
    // Another start asked for the main window.
    void comeForward();

private:
    // Makes the socket and listens on it; false when it cannot be made.
    bool listen();
    // Takes every connection waiting and closes it: each is one request to come forward.
    void answerCallers();

    QString socketPath_;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace korvanel
