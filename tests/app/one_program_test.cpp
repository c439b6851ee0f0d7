// Korvanel runs once per user session: the socket a first start listens on, a second start
// that asks it to come forward instead of running, and a socket left by a copy that was killed.

#include "app/one_program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <thread>

namespace korvanel {

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray saved_;
};

// A socket file as a copy killed with SIGKILL leaves it: bound once, listened on by no one.
bool leaveDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

class OneProgramTest : public QObject {
    Q_OBJECT
private slots:
    // Each test and row starts from an empty folder.
    void init() {
        QVERIFY(folder_.isValid());
        QDir folder(folder_.path());
        QVERIFY(folder.removeRecursively());
        QVERIFY(folder.mkpath(folder_.path()));
    }
    void theSocketIsTheSessionsOrTheUsersAndHomes();
    void aSecondStartAsksTheFirstToComeForward();
    void theNextStartAfterTheFirstEndedIsTheOne();
    void aSocketLeftByAKilledCopyDoesNotStopAStart();
    void theSocketIsTheUsersAloneAndGoesWithTheProgram();
    void somethingElseAtThePathIsLeftAlone();
    void anotherStartsCheckIsWaitedFor();
    void whatIsLeftAtTheLockPathNeverStopsAStart_data();
    void whatIsLeftAtTheLockPathNeverStopsAStart();

private:
    QString socketPath() const { return folder_.filePath(QStringLiteral("korvanel.socket")); }
    QTemporaryDir folder_;
};

// In the session's runtime folder when there is one (each test sets its own); else in the
// temporary folder, named after the user and the home folder, so two homes do not meet.
void OneProgramTest::theSocketIsTheSessionsOrTheUsersAndHomes() {
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
        QCOMPARE(programSocketPath(), socketPath());
    }
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
    QString first;
    {
        ScopedEnvironment home("HOME", QByteArrayLiteral("/home/first"));
        first = programSocketPath();
    }
    ScopedEnvironment home("HOME", QByteArrayLiteral("/home/second"));
    const QString second = programSocketPath();
    QVERIFY(first != second);
    QCOMPARE(QFileInfo(first).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QVERIFY2(QFileInfo(first).fileName().startsWith(
                 QStringLiteral("korvanel-%1-").arg(QString::number(::getuid()))),
             qPrintable(first));
}

// The second start finds the first listening, asks it forward and does not listen itself;
// once the first has ended, the next start is the one.
void OneProgramTest::aSecondStartAsksTheFirstToComeForward() {
    OneProgram first(socketPath());
    QVERIFY(!first.anotherIsRunning());
    QVERIFY(first.isListening());
    QSignalSpy forward(&first, &OneProgram::comeForward);

    OneProgram second(socketPath());
    QVERIFY(second.anotherIsRunning());
    QVERIFY(!second.isListening());
    QTRY_COMPARE(forward.count(), 1);
    QVERIFY(first.isListening());
    {
        OneProgram third(socketPath());
        QVERIFY(third.anotherIsRunning());
        QTRY_COMPARE(forward.count(), 2);
    }
}

// After the first has ended (its object gone), the next start listens again.
void OneProgramTest::theNextStartAfterTheFirstEndedIsTheOne() {
    {
        OneProgram first(socketPath());
        QVERIFY(!first.anotherIsRunning());
    }
    OneProgram next(socketPath());
    QVERIFY(!next.anotherIsRunning());
    QVERIFY(next.isListening());
}

void OneProgramTest::aSocketLeftByAKilledCopyDoesNotStopAStart() {
    QVERIFY(leaveDeadSocket(socketPath()));
    QVERIFY(QFileInfo::exists(socketPath()));
    OneProgram next(socketPath());
    QVERIFY(!next.anotherIsRunning());
    QVERIFY(next.isListening());
    QSignalSpy forward(&next, &OneProgram::comeForward);
    OneProgram after(socketPath());
    QVERIFY(after.anotherIsRunning());
    QTRY_COMPARE(forward.count(), 1);
}

// No one but the user may connect (read and write for the owner only), and the program that
// made the socket removes it when it ends.
void OneProgramTest::theSocketIsTheUsersAloneAndGoesWithTheProgram() {
    {
        OneProgram first(socketPath());
        QVERIFY(!first.anotherIsRunning());
        const QFileInfo socket(socketPath());
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::Permissions());
        QCOMPARE(socket.ownerId(), ::getuid());
    }
    QVERIFY(!QFileInfo::exists(socketPath()));
}

// A file that is no socket stands at the socket's path: it is neither removed nor taken over,
// and the program still starts, without the one-program check.
void OneProgramTest::somethingElseAtThePathIsLeftAlone() {
    QFile other(socketPath());
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write("mine"), qint64(4));
    other.close();
    {
        OneProgram program(socketPath());
        QVERIFY(!program.anotherIsRunning());
        QVERIFY(!program.isListening());
    }
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("mine"));
}

// While another start checks (it holds the lock beside the socket), this one waits for it; then
// it finds no one listening and is the one.
void OneProgramTest::anotherStartsCheckIsWaitedFor() {
    const QByteArray lockPath = QFile::encodeName(socketPath() + QStringLiteral(".lock"));
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::thread other([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(held);  // the other start's check is over
    });
    OneProgram program(socketPath());
    const auto began = std::chrono::steady_clock::now();
    const bool another = program.anotherIsRunning();
    const auto waited = std::chrono::steady_clock::now() - began;
    other.join();
    QVERIFY(!another);
    QVERIFY(program.isListening());
    QVERIFY(waited >= std::chrono::milliseconds(250));
}

void OneProgramTest::whatIsLeftAtTheLockPathNeverStopsAStart_data() {
    QTest::addColumn<QString>("left");
    QTest::newRow("a lock file of a start that ended") << "file";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
}

// A lock file left by a start that ended (a crash included) holds no one up; a FIFO or a folder
// at the lock's path neither blocks the start nor stops it from being the one.
void OneProgramTest::whatIsLeftAtTheLockPathNeverStopsAStart() {
    QFETCH(QString, left);
    const QString lockPath = socketPath() + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lockPath);
    if (left == QLatin1String("file")) {
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (left == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else {
        QVERIFY(QDir().mkpath(lockPath));
    }
    const auto began = std::chrono::steady_clock::now();
    {
        OneProgram program(socketPath());
        QVERIFY(!program.anotherIsRunning());
        QVERIFY(program.isListening());
        OneProgram second(socketPath());
        QVERIFY(second.anotherIsRunning());
    }
    // Well within the ten seconds a start waits for another's check.
    QVERIFY(std::chrono::steady_clock::now() - began < std::chrono::seconds(5));
    struct stat status {};
    QCOMPARE(::lstat(name.constData(), &status), 0);
    if (left == QLatin1String("fifo")) QVERIFY(S_ISFIFO(status.st_mode));
    if (left == QLatin1String("folder")) QVERIFY(S_ISDIR(status.st_mode));
}

}  // namespace korvanel

QTEST_MAIN(korvanel::OneProgramTest)
#include "one_program_test.moc"
