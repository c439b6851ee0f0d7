// Korvanel runs once per user session: the socket a first start listens on, a second start
// that asks it to come forward instead of running, and a socket left by a copy that was killed.

#include "app/one_program.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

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
    void init() { QVERIFY(folder_.isValid()); }
    void theSocketIsTheSessionsOrTheUsersAndHomes();
    void aSecondStartAsksTheFirstToComeForward();
    void theNextStartAfterTheFirstEndedIsTheOne();
    void aSocketLeftByAKilledCopyDoesNotStopAStart();
    void theSocketIsTheUsersAloneAndGoesWithTheProgram();
    void somethingElseAtThePathIsLeftAlone();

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

}  // namespace korvanel

QTEST_MAIN(korvanel::OneProgramTest)
#include "one_program_test.moc"
