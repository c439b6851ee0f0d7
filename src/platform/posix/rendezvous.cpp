#include "platform/rendezvous.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace korvanel::platform {
namespace {

constexpr const char* kSocketName = "socket";
constexpr const char* kLockName = "lock";
constexpr int kAnswerMs = 2000;  // how long a running program has to take the knock
constexpr auto kLockWait = std::chrono::seconds(10);  // a start waits for another's check
constexpr auto kLockRetry = std::chrono::milliseconds(10);
constexpr int kBacklog = 8;  // starts that may knock at once
constexpr mode_t kUserOnly = S_IRWXU;

std::string reasonOf(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string decimal(long long number) {
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() ? std::string(digits.data(), end) : std::string();
}

void closeDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

// What stands at `name` in the open folder, without following a link; nothing when nothing.
std::optional<struct stat> entryIn(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return status;
}

bool isOwn(const struct stat& status) {
    return status.st_uid == ::geteuid();
}

// Makes the folder when missing (its parents as usual, itself for the user alone) and opens it,
// not through a link. It is used only when it is a folder of the user's own; one that others
// may enter is closed to them first. Fills `problem` and returns -1 otherwise.
int openOwnFolder(const std::filesystem::path& folder, std::string& problem) {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), kUserOnly) != 0 && errno != EEXIST) {
        problem = folder.string() + ": " + reasonOf(errno);
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        const bool link = ::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        problem =
            folder.string() + ": " + (link ? "a symbolic link stands there" : reasonOf(error));
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        problem = folder.string() + ": not a folder";
    } else if (!isOwn(status)) {
        problem = folder.string() + ": the folder belongs to another user (user id " +
                  decimal(status.st_uid) + ")";
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, kUserOnly) != 0) {
        problem = folder.string() + ": others may enter the folder, and " + reasonOf(errno);
    } else {
        return fd;
    }
    closeDescriptor(fd);
    return -1;
}

// The address of the socket in the open folder. Through the folder's descriptor where the
// system offers it (/proc), so that it is the folder checked, whatever is done to its path
// meanwhile, and short whatever the path's length; else the path, when it fits.
std::optional<sockaddr_un> socketAddress(int folder, const std::filesystem::path& path) {
    std::string name = "/proc/self/fd/" + decimal(folder);
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        name += '/';
        name += kSocketName;
    } else {
        name = (path / kSocketName).string();
    }
    sockaddr_un address{};
    if (name.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    return address;
}

// Whether the other end of a connected socket is a process of this user.
bool peerIsOwn(int fd) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    return ::getpeereid(fd, &user, &group) == 0 && user == ::geteuid();
#endif
}

// The lock of one start's check, on the lock file in the open folder, held while the object
// lives. When the file is not a regular file of the user's own, or another start holds it
// longer than kLockWait, the start goes on without it.
class StartLock {
public:
    explicit StartLock(int folder) {
        // Non-blocking, so that a FIFO put there cannot stop the start; it is refused below.
        fd_ = ::openat(folder, kLockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                       S_IRUSR | S_IWUSR);
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || !isOwn(status)) {
            release();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                release();
                return;
            }
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    ~StartLock() { release(); }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    void release() {
        closeDescriptor(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

// Knocks on the program listening at `address`; false when no program of the user's answers.
bool knock(const sockaddr_un& address) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && (errno == EAGAIN || errno == EINPROGRESS)) {
        // The running program's queue is full for a moment: wait for it to take the knock.
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        connected = ::poll(&waiting, 1, kAnswerMs) == 1 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    connected = connected && peerIsOwn(fd);
    if (connected) {
        // The knock is the connection itself; the line says what it is for.
        static constexpr char kRequest[] = "show\n";
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    }
    closeDescriptor(fd);
    return connected;
}

}  // namespace

Rendezvous::Rendezvous(std::filesystem::path folder) : folder_(std::move(folder)) {}

Rendezvous::~Rendezvous() {
    const int folder = static_cast<int>(folderHandle_);
    if (listener_ >= 0) {
        closeDescriptor(static_cast<int>(listener_));
        // The socket goes with the program that made it, and only that one.
        const std::optional<struct stat> socket = entryIn(folder, kSocketName);
        if (socket && S_ISSOCK(socket->st_mode) && socket->st_ino == listenedOn_) {
            ::unlinkat(folder, kSocketName, 0);
        }
    }
    closeDescriptor(folder);
}

Rendezvous::Meeting Rendezvous::meet() {
    if (listener_ >= 0) return Meeting::thisIsTheOne;
    if (folderHandle_ < 0) {
        if (folder_.empty()) {
            problem_ = "there is no folder of the user's own to meet in";
            return Meeting::unguarded;
        }
        folderHandle_ = openOwnFolder(folder_, problem_);
        if (folderHandle_ < 0) return Meeting::unguarded;
    }
    const int folder = static_cast<int>(folderHandle_);
    const std::optional<sockaddr_un> address = socketAddress(folder, folder_);
    const std::string socketPath = (folder_ / kSocketName).string();
    if (!address) {
        problem_ = socketPath + ": the path is too long for a socket";
        return Meeting::unguarded;
    }
    // One start at a time knocks and listens.
    const StartLock lock(folder);
    if (const std::optional<struct stat> there = entryIn(folder, kSocketName)) {
        if (!S_ISSOCK(there->st_mode)) {
            // Only a socket is replaced, never a file or folder of another kind.
            problem_ = socketPath + ": something other than a socket stands there";
            return Meeting::unguarded;
        }
        // A socket of another user's is never knocked on; it is removed like a dead one.
        if (isOwn(*there) && knock(*address)) return Meeting::anotherIsRunning;
        // Nobody answers: the socket was left by a program that ended.
        ::unlinkat(folder, kSocketName, 0);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem_ = socketPath + ": " + reasonOf(errno);
        return Meeting::unguarded;
    }
    // Bound in the folder only the user may enter, made the user's alone, then listened on.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        problem_ = socketPath + ": " + reasonOf(errno);
        closeDescriptor(fd);
        return Meeting::unguarded;
    }
    const std::optional<struct stat> bound = entryIn(folder, kSocketName);
    if (!bound || ::fchmodat(folder, kSocketName, S_IRUSR | S_IWUSR, 0) != 0 ||
        ::listen(fd, kBacklog) != 0) {
        problem_ = socketPath + ": " + reasonOf(errno);
        closeDescriptor(fd);
        ::unlinkat(folder, kSocketName, 0);
        return Meeting::unguarded;
    }
    listener_ = fd;
    listenedOn_ = bound->st_ino;
    problem_.clear();
    return Meeting::thisIsTheOne;
}

std::optional<NativeHandle> Rendezvous::listener() const {
    if (listener_ < 0) return std::nullopt;
    return listener_;
}

int Rendezvous::takeKnocks() {
    if (listener_ < 0) return 0;
    int own = 0;
    // Bounded by the queue: taking stops at the first "nothing waiting".
    for (int i = 0; i < kBacklog * 4; ++i) {
        const int caller =
            ::accept4(static_cast<int>(listener_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (peerIsOwn(caller)) ++own;
        closeDescriptor(caller);
    }
    return own;
}

}  // namespace korvanel::platform
