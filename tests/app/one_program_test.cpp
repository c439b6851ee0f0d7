// Korvanel runs once per user: the meeting place beside the journals, a second start that asks
// the first to come forward instead of running, a socket left by a copy that was killed, and
// nothing of another user's (a folder, a socket, a link) ever used.

#include "app/one_program.h"

#include <fcntl.h>
#include <poll.h>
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
#include <filesystem>
#include <thread>

namespace korvanel {

namespace {

constexpr uid_t kOtherUser = 65534;  // another user's id (nobody's), for files made as root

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

// A Unix socket bound at `path`; listening on it when `listening`, else closed at once, as a
// copy killed with SIGKILL leaves it. -1 when it cannot be made.
int bindSocket(const std::filesystem::path& path, bool listening) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, name.data(), name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (!listening) {
        ::close(fd);
        return 0;
    }
    if (::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether someone connected to the listening socket `fd` (a knock waiting to be taken).
bool wasKnockedOn(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 200) == 1;
}

bool isRoot() {
    return ::geteuid() == 0;
}

}  // namespace

class OneProgramTest : public QObject {
    Q_OBJECT
private slots:
    // Each test and row starts from an empty folder.
    void init() {
        QVERIFY(base_.isValid());
        QDir folder(base_.path());
        QVERIFY(folder.removeRecursively());
        QVERIFY(folder.mkpath(base_.path()));
    }
    void theMeetingPlaceIsBesideTheJournals();
    void aSecondStartAsksTheFirstToComeForward();
    void theNextStartAfterTheFirstEndedIsTheOne();
    void aSocketLeftByAKilledCopyDoesNotStopAStart();
    void theMeetingPlaceIsTheUsersAloneAndTheSocketGoesWithTheProgram();
    void somethingElseAtTheSocketsPathIsLeftAlone();
    void aFolderNotTheUsersOwnIsNeverUsed_data();
    void aFolderNotTheUsersOwnIsNeverUsed();
    void aFolderOthersMayEnterIsClosedToThem();
    void anotherUsersSocketIsNeverKnockedOn();
    void anotherStartsCheckIsWaitedFor();
    void whatIsLeftAtTheLockPathNeverStopsAStart_data();
    void whatIsLeftAtTheLockPathNeverStopsAStart();

private:
    std::filesystem::path folder() const {
        return std::filesystem::path(base_.path().toStdString()) / "running";
    }
    std::filesystem::path socketPath() const { return folder() / "socket"; }
    QTemporaryDir base_;
};

// Beside the folder of the run journals, whichever way the environment names it; a runtime
// folder of the session's, or none, changes nothing, so such starts meet.
void OneProgramTest::theMeetingPlaceIsBesideTheJournals() {
    ScopedEnvironment data("XDG_DATA_HOME", QByteArray());
    {
        ScopedEnvironment home("HOME", QByteArrayLiteral("/home/first"));
        const std::filesystem::path expected("/home/first/.local/share/korvanel/running");
        ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
        QCOMPARE(programMeetingFolder(), expected);
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", base_.path().toLocal8Bit());
        QCOMPARE(programMeetingFolder(), expected);
    }
    {
        ScopedEnvironment ownData("XDG_DATA_HOME", QByteArrayLiteral("/data/of/first"));
        QCOMPARE(programMeetingFolder(), std::filesystem::path("/data/of/first/korvanel/running"));
    }
    ScopedEnvironment noHome("HOME", QByteArray());
    QCOMPARE(programMeetingFolder(), std::filesystem::path());
    OneProgram nowhere(programMeetingFolder());
    QVERIFY(!nowhere.anotherIsRunning());
    QVERIFY(!nowhere.isListening());
    QVERIFY(!nowhere.problem().isEmpty());
}

// The second start finds the first listening, asks it forward and does not listen itself.
void OneProgramTest::aSecondStartAsksTheFirstToComeForward() {
    OneProgram first(folder());
    QVERIFY(!first.anotherIsRunning());
    QVERIFY(first.isListening());
    QVERIFY(first.problem().isEmpty());
    QSignalSpy forward(&first, &OneProgram::comeForward);

    OneProgram second(folder());
    QVERIFY(second.anotherIsRunning());
    QVERIFY(!second.isListening());
    QTRY_COMPARE(forward.count(), 1);
    QVERIFY(first.isListening());
    {
        OneProgram third(folder());
        QVERIFY(third.anotherIsRunning());
        QTRY_COMPARE(forward.count(), 2);
    }
}

// After the first has ended (its object gone), the next start listens again.
void OneProgramTest::theNextStartAfterTheFirstEndedIsTheOne() {
    {
        OneProgram first(folder());
        QVERIFY(!first.anotherIsRunning());
    }
    OneProgram next(folder());
    QVERIFY(!next.anotherIsRunning());
    QVERIFY(next.isListening());
}

void OneProgramTest::aSocketLeftByAKilledCopyDoesNotStopAStart() {
    QVERIFY(std::filesystem::create_directory(folder()));
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    QCOMPARE(bindSocket(socketPath(), false), 0);
    QVERIFY(std::filesystem::is_socket(socketPath()));
    OneProgram next(folder());
    QVERIFY(!next.anotherIsRunning());
    QVERIFY(next.isListening());
    QSignalSpy forward(&next, &OneProgram::comeForward);
    OneProgram after(folder());
    QVERIFY(after.anotherIsRunning());
    QTRY_COMPARE(forward.count(), 1);
}

// The folder is the user's, for no one else (0700), the socket read and write for the owner
// only; the program that made the socket removes it when it ends, and the folder stays.
void OneProgramTest::theMeetingPlaceIsTheUsersAloneAndTheSocketGoesWithTheProgram() {
    {
        OneProgram first(folder());
        QVERIFY(!first.anotherIsRunning());
        struct stat status {};
        QCOMPARE(::lstat(folder().c_str(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(::lstat(socketPath().c_str(), &status), 0);
        QVERIFY(S_ISSOCK(status.st_mode));
        QCOMPARE(status.st_mode & 0077, mode_t(0));
        QCOMPARE(status.st_uid, ::geteuid());
    }
    QVERIFY(!std::filesystem::exists(std::filesystem::symlink_status(socketPath())));
    QVERIFY(std::filesystem::is_directory(folder()));
}

// A file that is no socket stands at the socket's path: it is neither removed nor taken over,
// and the program still starts, without the one-program check, saying where and why.
void OneProgramTest::somethingElseAtTheSocketsPathIsLeftAlone() {
    QVERIFY(std::filesystem::create_directory(folder()));
    const QString path = QString::fromStdString(socketPath().string());
    QFile other(path);
    QVERIFY(other.open(QIODevice::WriteOnly));
    QCOMPARE(other.write("mine"), qint64(4));
    other.close();
    {
        OneProgram program(folder());
        QVERIFY(!program.anotherIsRunning());
        QVERIFY(!program.isListening());
        QVERIFY2(program.problem().contains(path), qPrintable(program.problem()));
    }
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("mine"));
}

void OneProgramTest::aFolderNotTheUsersOwnIsNeverUsed_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("a link to a folder with a program listening") << true;
    QTest::newRow("another user's folder with a program listening") << false;
}

// Whoever put it there, a link at the folder's place is not followed, and another user's
// folder is not used: the program listening in it is never knocked on, and the start runs,
// unguarded, saying so.
void OneProgramTest::aFolderNotTheUsersOwnIsNeverUsed() {
    QFETCH(bool, link);
    if (!link && !isRoot()) QSKIP("making a folder of another user's needs root");
    const std::filesystem::path elsewhere =
        std::filesystem::path(base_.path().toStdString()) / "elsewhere";
    QVERIFY(std::filesystem::create_directory(elsewhere));
    std::filesystem::permissions(elsewhere, std::filesystem::perms::all);
    const int listening = bindSocket(elsewhere / "socket", true);
    QVERIFY(listening >= 0);
    if (link) {
        std::filesystem::create_directory_symlink(elsewhere, folder());
    } else {
        std::filesystem::rename(elsewhere, folder());
        QCOMPARE(::lchown(folder().c_str(), kOtherUser, kOtherUser), 0);
        QCOMPARE(::lchown(socketPath().c_str(), kOtherUser, kOtherUser), 0);
    }
    {
        OneProgram program(folder());
        QVERIFY(!program.anotherIsRunning());
        QVERIFY(!program.isListening());
        QVERIFY2(program.problem().contains(QString::fromStdString(folder().string())),
                 qPrintable(program.problem()));
    }
    QVERIFY(!wasKnockedOn(listening));
    ::close(listening);
    QCOMPARE(std::filesystem::is_symlink(folder()), link);
}

// A folder of the user's own that others could enter (made by hand, say) is closed to them
// before it is used.
void OneProgramTest::aFolderOthersMayEnterIsClosedToThem() {
    QVERIFY(std::filesystem::create_directory(folder()));
    std::filesystem::permissions(folder(), std::filesystem::perms::all);
    OneProgram program(folder());
    QVERIFY(!program.anotherIsRunning());
    QVERIFY(program.isListening());
    struct stat status {};
    QCOMPARE(::stat(folder().c_str(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0700));
}

// A socket another user made in the folder is never connected to: it is removed like a dead
// one, and this start is the one.
void OneProgramTest::anotherUsersSocketIsNeverKnockedOn() {
    if (!isRoot()) QSKIP("making a socket of another user's needs root");
    QVERIFY(std::filesystem::create_directory(folder()));
    std::filesystem::permissions(folder(), std::filesystem::perms::owner_all);
    const int listening = bindSocket(socketPath(), true);
    QVERIFY(listening >= 0);
    QCOMPARE(::lchown(socketPath().c_str(), kOtherUser, kOtherUser), 0);
    OneProgram program(folder());
    QVERIFY(!program.anotherIsRunning());
    QVERIFY(program.isListening());
    QVERIFY(!wasKnockedOn(listening));
    ::close(listening);
    struct stat status {};
    QCOMPARE(::lstat(socketPath().c_str(), &status), 0);
    QCOMPARE(status.st_uid, ::geteuid());
}

// While another start checks (it holds the lock in the folder), this one waits for it; then
// it finds no one listening and is the one.
void OneProgramTest::anotherStartsCheckIsWaitedFor() {
    QVERIFY(std::filesystem::create_directory(folder()));
    const std::filesystem::path lockPath = folder() / "lock";
    const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::thread other([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(held);  // the other start's check is over
    });
    OneProgram program(folder());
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
    QTest::newRow("a link to a file") << "link";
}

// A lock file left by a start that ended (a crash included) holds no one up; a FIFO, a folder
// or a link at the lock's path neither blocks the start nor stops it from being the one, and
// nothing is written through the link.
void OneProgramTest::whatIsLeftAtTheLockPathNeverStopsAStart() {
    QFETCH(QString, left);
    QVERIFY(std::filesystem::create_directory(folder()));
    const std::filesystem::path lockPath = folder() / "lock";
    const std::filesystem::path target = folder().parent_path() / "target";
    if (left == QLatin1String("file")) {
        QFile file(QString::fromStdString(lockPath.string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (left == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(lockPath.c_str(), 0600), 0);
    } else if (left == QLatin1String("folder")) {
        QVERIFY(std::filesystem::create_directory(lockPath));
    } else {
        std::filesystem::create_symlink(target, lockPath);
    }
    const auto began = std::chrono::steady_clock::now();
    {
        OneProgram program(folder());
        QVERIFY(!program.anotherIsRunning());
        QVERIFY(program.isListening());
        OneProgram second(folder());
        QVERIFY(second.anotherIsRunning());
    }
    // Well within the ten seconds a start waits for another's check.
    QVERIFY(std::chrono::steady_clock::now() - began < std::chrono::seconds(5));
    struct stat status {};
    QCOMPARE(::lstat(lockPath.c_str(), &status), 0);
    if (left == QLatin1String("fifo")) QVERIFY(S_ISFIFO(status.st_mode));
    if (left == QLatin1String("folder")) QVERIFY(S_ISDIR(status.st_mode));
    if (left == QLatin1String("link")) {
        QVERIFY(S_ISLNK(status.st_mode));
        QVERIFY(!std::filesystem::exists(target));
    }
}

}  // namespace korvanel

QTEST_MAIN(korvanel::OneProgramTest)
#include "one_program_test.moc"
