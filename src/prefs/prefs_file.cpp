#include "prefs/prefs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace korvanel {
namespace {

namespace fs = std::filesystem;

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

// Closes a descriptor when it goes out of scope, unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the close's own failure (a delayed write error shows up here).
    int closeNow() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The permission bits of a newly created file: those of the file it replaces, or what the
// process would give any new file.
mode_t modeForReplacement(const fs::path& file) {
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 0777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncFolder(const fs::path& folder) {
    const Descriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());  // the rename has happened; this only hastens it to disk
}

}  // namespace

fs::path prefsFilePath() {
    std::error_code error;
    const fs::path folder = fs::current_path(error);
    if (error) return fs::path(kPrefsFileName);
    return folder / kPrefsFileName;
}

PrefsFileText readPrefsFile(const fs::path& file) {
    PrefsFileText result;
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) return result;  // missing
        result.status = PrefsFileText::Status::unreadable;
        result.reason = errnoText(errno);
        return result;
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.status = PrefsFileText::Status::unreadable;
            result.reason = errnoText(errno);
            result.text.clear();
            return result;
        }
        if (got == 0) break;
        result.text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    result.status = PrefsFileText::Status::read;
    return result;
}

PrefsFileWrite writePrefsFile(const fs::path& file, std::string_view text) {
    PrefsFileWrite result;
    const fs::path folder = file.parent_path();
    std::string temporary = (folder / (file.filename().string() + ".new-XXXXXX")).string();

    Descriptor fd(::mkstemp(temporary.data()));
    if (!fd.valid()) {
        result.reason = "a new file cannot be created in its folder: " + errnoText(errno);
        return result;
    }
    auto fail = [&](const char* step) {
        const int error = errno;
        ::unlink(temporary.c_str());
        result.reason = std::string(step) + ": " + errnoText(error);
        return result;
    };
    if (::fchmod(fd.get(), modeForReplacement(file)) != 0)
        return fail("the new file cannot be set up");
    if (!writeAll(fd.get(), text)) return fail("the new file cannot be written");
    if (::fsync(fd.get()) != 0) return fail("the new file cannot be written to the disk");
    if (fd.closeNow() != 0) return fail("the new file cannot be written to the disk");
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        return fail("the new file cannot take the place of the old one");
    }
    syncFolder(folder);
    result.saved = true;
    return result;
}

std::string prefsReadFailureMessage(const fs::path& file, std::string_view reason) {
    return "The preferences could not be read from the file \"" + file.string() + "\".\n\n" +
           "Reason: " + std::string(reason) + ".\n\n" +
           "The program keeps running with the settings it has now.";
}

std::string prefsSaveFailureMessage(const fs::path& file, std::string_view reason) {
    return "The preferences could not be saved to the file \"" + file.string() + "\".\n\n" +
           "Reason: " + std::string(reason) + ".\n\n" +
           "The program keeps running with the settings in use now, but they will not be "
           "there when it starts again.";
}

PrefsLoad loadPrefs(const fs::path& file) {
    PrefsLoad load;
    PrefsFileText read = readPrefsFile(file);
    switch (read.status) {
        case PrefsFileText::Status::missing: load.status = PrefsLoad::Status::missing; break;
        case PrefsFileText::Status::unreadable:
            load.status = PrefsLoad::Status::failed;
            load.message = prefsReadFailureMessage(file, read.reason);
            break;
        case PrefsFileText::Status::read:
            if (const auto values = readPrefsText(read.text)) {
                load.status = PrefsLoad::Status::read;
                load.values = *values;
            } else {
                load.status = PrefsLoad::Status::noSignature;
            }
            break;
    }
    return load;
}

std::optional<std::string> savePrefs(const fs::path& file, const PrefsValues& values) {
    const PrefsFileWrite write = writePrefsFile(file, writePrefsText(values));
    if (write.saved) return std::nullopt;
    return prefsSaveFailureMessage(file, write.reason);
}

}  // namespace korvanel
