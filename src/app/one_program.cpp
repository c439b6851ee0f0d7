#include "app/one_program.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>

namespace korvanel {
namespace {

constexpr int kAnswerMs = 2000;            // how long a running copy has to take the connection
constexpr int kLockWaitMs = 10000;         // how long a start waits for another start's check
constexpr qsizetype kMaxSocketPath = 100;  // a Unix socket's path holds 108 bytes at most

// Asks the copy listening at `path` to come forward; false when no one answers there.
bool askToComeForward(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kAnswerMs)) return false;
    socket.write("show\n");
    socket.waitForBytesWritten(kAnswerMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

QString programSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute()) {
        const QString path = QDir(runtime).filePath(QStringLiteral("korvanel.socket"));
        if (path.toLocal8Bit().size() <= kMaxSocketPath) return path;
    }
    // No runtime folder of the session's: the user and the home folder name the socket.
    const QString key = runtime.isEmpty() ? QDir::homePath() : runtime;
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("korvanel-%1-%2.socket")
                      .arg(QString::number(::getuid()), QString::fromLatin1(hash)));
}

OneProgram::OneProgram(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = server_.nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            caller->disconnectFromServer();
            emit comeForward();
        }
    });
}

bool OneProgram::anotherIsRunning() {
    // One start at a time checks and listens; a lock left by a crashed start is taken over.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(kLockWaitMs);
    if (askToComeForward(socketPath_)) return true;
    // Nobody answers: whatever socket file is there was left by a copy that ended.
    QLocalServer::removeServer(socketPath_);
    server_.listen(socketPath_);
    if (locked) lock.unlock();
    return false;
}

}  // namespace korvanel
