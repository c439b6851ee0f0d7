#pragma once

// Real file faults for tests, without mocks: a small disk that fills up, a file-size limit, and
// an unprivileged user for whom a folder is read-only. Each says why it cannot be had on this
// machine, so that a test can skip with that reason.

#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvanel::testing_support {

inline std::string errnoText(int error) {
    return std::strerror(error);
}

#if defined(_WIN32)

// A Windows program can neither mount a disk, nor limit the size of its files, nor become
// another user: the tests that need one of these say so and are skipped. tests/windows meets a
// full and a read-only disk as drives scripts/test-windows mounts for it.

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path&, std::size_t) {}
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    const std::optional<std::string>& whyNot() const { return whyNot_; }

private:
    std::optional<std::string> whyNot_ = "a Windows program cannot mount a small disk";
};

// Fills the disk that holds `filler` with that file until no more than about `room` bytes are
// free. Returns false when the disk did not fill.
inline bool fillDisk(const std::filesystem::path& filler, std::size_t room) {
    std::uintmax_t size = 0;
    {
        std::ofstream out(filler, std::ios::binary | std::ios::trunc);
        const std::vector<char> block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())).flush())
            size += block.size();
    }
    std::error_code error;
    const std::uintmax_t written = std::filesystem::file_size(filler, error);
    if (error || written < room) return false;
    std::filesystem::resize_file(filler, written - room, error);
    return !error && size > 0;
}

class FileSizeLimit {
public:
    // Why this system cannot limit the size of a file, or nothing when it can.
    static std::optional<std::string> whyUnavailable() {
        return "Windows has no limit on the size of the files a process writes";
    }
    explicit FileSizeLimit(std::uintmax_t) {}
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

inline constexpr const char* kNoOtherUser = "a Windows program cannot run a check as another user";

inline std::optional<std::string> runUnprivileged(const std::function<std::string()>&,
                                                  std::string& whyNot) {
    whyNot = kNoOtherUser;
    return std::nullopt;
}

#else

// The user and group "nobody", whom an unprivileged check runs as when the test runs as root.
inline constexpr uid_t kNobody = 65534;

// A small disk of its own at `folder` (which must exist): a tmpfs of `bytes`, mounted in a
// mount namespace of this process, so that nothing outside the test sees it and nothing of it
// outlives the process. Detached again when the object goes (also while a process is still
// working in it), leaving `folder` an empty folder.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes) : folder_(folder) {
        static const std::optional<std::string> ownNamespace = []() -> std::optional<std::string> {
            if (::unshare(CLONE_NEWNS) != 0)
                return "no mount namespace of its own: " + errnoText(errno);
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "mounts cannot be made private: " + errnoText(errno);
            return std::nullopt;
        }();
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (ownNamespace) {
            whyNot_ = "cannot mount a small disk here (" + *ownNamespace + ")";
        } else if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            whyNot_ = "cannot mount a small disk here: " + errnoText(errno);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (!whyNot_) ::umount2(folder_.c_str(), MNT_DETACH);
    }

    // Why there is no small disk (a reason to skip), or nothing when there is one.
    const std::optional<std::string>& whyNot() const { return whyNot_; }

private:
    std::filesystem::path folder_;
    std::optional<std::string> whyNot_;
};

// Fills the disk that holds `filler` with that file until no more than about `room`
// bytes are free (a whole number of pages). Returns false when the disk did not fill.
inline bool fillDisk(const std::filesystem::path& filler, std::size_t room) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    off_t size = 0;
    bool full = false;
    while (!full) {
        const ssize_t written = ::write(fd, block.data(), block.size());
        if (written > 0) size += written;
        full = written < 0 && errno == ENOSPC;
        if (written <= 0 && !full) break;
    }
    const bool filled = full && size >= static_cast<off_t>(room) &&
                        ::ftruncate(fd, size - static_cast<off_t>(room)) == 0;
    ::close(fd);
    return filled;
}

// Lowers the largest file size this process may write, so that writes fail as on a full disk
// (with "File too large"), for root as well; restored when it goes out of scope.
class FileSizeLimit {
public:
    // Why this system cannot limit the size of a file, or nothing when it can.
    static std::optional<std::string> whyUnavailable() { return std::nullopt; }
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, nullptr, &previous_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &previous_, nullptr);
    }

private:
    rlimit saved_{};
    struct sigaction previous_ {};
};

// Runs `check` as an unprivileged user and returns what it returned: in a child process as
// "nobody" when the test runs as root, else here (the test is unprivileged already). Nothing
// when the child could not become "nobody" or did not finish; `whyNot` then says why.
inline std::optional<std::string> runUnprivileged(const std::function<std::string()>& check,
                                                  std::string& whyNot) {
    if (::geteuid() != 0) return check();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        whyNot = "no pipe: " + errnoText(errno);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        whyNot = "no child process: " + errnoText(errno);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            answer = std::string(1, '\0') + "cannot become the user nobody: " + errnoText(errno);
        } else {
            answer = std::string(1, '\1') + check();
        }
        std::string_view rest = answer;
        while (!rest.empty()) {
            const ssize_t written = ::write(pipeFds[1], rest.data(), rest.size());
            if (written <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.empty() || !WIFEXITED(status)) {
        whyNot = "the unprivileged child did not finish";
        return std::nullopt;
    }
    if (answer[0] == '\0') {
        whyNot = answer.substr(1);
        return std::nullopt;
    }
    return answer.substr(1);
}

#endif

}  // namespace korvanel::testing_support
