#include "app/one_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace korvanel {
namespace {

constexpr int kAnswerMs = 2000;  // how long a running copy has to take the connection
constexpr auto kLockWait = std::chrono::seconds(10);  // a start waits for another's check
constexpr auto kLockRetry = std::chrono::milliseconds(10);
constexpr qsizetype kMaxSocketPath = 100;  // a Unix socket's path holds 108 bytes at most
constexpr int kBacklog = 8;                // starts that may knock at once

// The address of the socket at `path`; nothing when the path does not fit into one.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

// Closes a descriptor, if there is one.
void closeDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

// The lock of one start's check, on a file of the user's own beside the socket, held while the
// object lives. The kernel lets it go when its holder ends, however it ends, so a crashed start
// leaves nothing to take over; the file itself stays for the next start. When the file cannot
// be opened as a regular file, or another start holds it longer than kLockWait, the start goes
// on without it.
class StartLock {
public:
    explicit StartLock(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        // Non-blocking, so that a FIFO put there cannot stop the start; it is refused below.
        fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                     S_IRUSR | S_IWUSR);
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
            closeDescriptor(fd_);
            fd_ = -1;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                closeDescriptor(fd_);
                fd_ = -1;
                return;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    ~StartLock() { closeDescriptor(fd_); }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_ = -1;
};

// Asks the copy listening at `path` to come forward; false when no one answers there.
bool askToComeForward(const QString& path) {
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    if (!connected && (errno == EAGAIN || errno == EINPROGRESS)) {
        // The running copy's queue is full for a moment: wait for it to take the connection.
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&waiting, 1, kAnswerMs) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected) {
        // The request is the connection itself; the line says what it is for.
        static constexpr char kRequest[] = "show\n";
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    }
    closeDescriptor(fd);
    return connected;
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
    : QObject(parent), socketPath_(std::move(socketPath)) {}

OneProgram::~OneProgram() {
    if (listener_ < 0) return;
    delete notifier_;
    closeDescriptor(listener_);
    // The socket goes with the program that made it.
    QFile::remove(socketPath_);
}

bool OneProgram::anotherIsRunning() {
    // One start at a time checks and listens.
    const StartLock lock(socketPath_ + QStringLiteral(".lock"));
    if (askToComeForward(socketPath_)) return true;
    // Nobody answers: whatever socket file is there was left by a copy that ended.
    listen();
    return false;
}

bool OneProgram::listen() {
    if (listener_ >= 0) return true;
    const std::optional<sockaddr_un> address = socketAddress(socketPath_);
    if (!address) return false;
    const QFileInfo existing(socketPath_);
    // Only a socket is replaced, never a file or folder of another kind at that path.
    if (existing.exists() || existing.isSymLink()) {
        struct stat status {};
        const QByteArray name = QFile::encodeName(socketPath_);
        if (::lstat(name.constData(), &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
        ::unlink(name.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Bound, then made the user's own, then listened on: no one else ever gets through.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        closeDescriptor(fd);
        return false;
    }
    if (::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kBacklog) != 0) {
        closeDescriptor(fd);
        ::unlink(address->sun_path);
        return false;
    }
    listener_ = fd;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &OneProgram::answerCallers);
    return true;
}

void OneProgram::answerCallers() {
    // Bounded by the queue: accepting stops at the first "nothing waiting".
    for (int i = 0; i < kBacklog * 4; ++i) {
        const int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0) {
            if (errno == EINTR) continue;
            return;
        }
        closeDescriptor(caller);
        emit comeForward();
    }
}

}  // namespace korvanel
