#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prefs/prefs_file.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test works in a fresh folder of its own.
class PrefsFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "PREFS";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    static void putFile(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string contentOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool runningAsRoot() { return ::geteuid() == 0; }

    fs::path folder_;
    fs::path file_;
};

TEST_F(PrefsFile, MissingFileIsMissingNotAFailure) {
    const PrefsFileText read = readPrefsFile(file_);
    EXPECT_EQ(read.status, PrefsFileText::Status::missing);
    EXPECT_EQ(loadPrefs(file_).status, PrefsLoad::Status::missing);
    EXPECT_EQ(loadPrefs(file_).message, "");
}

TEST_F(PrefsFile, WritesExactlyTheTextAndLeavesNothingElse) {
    const PrefsFileWrite write = writePrefsFile(file_, newPrefsFileText());
    ASSERT_TRUE(write.saved) << write.reason;
    EXPECT_EQ(contentOf(file_), newPrefsFileText());
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"PREFS"});

    const PrefsFileText read = readPrefsFile(file_);
    EXPECT_EQ(read.status, PrefsFileText::Status::read);
    EXPECT_EQ(read.text, newPrefsFileText());
}

TEST_F(PrefsFile, ReplacesALongerFileWhole) {
    putFile(file_, std::string(500, 'x'));
    ASSERT_TRUE(writePrefsFile(file_, "short").saved);
    EXPECT_EQ(contentOf(file_), "short");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"PREFS"});
}

TEST_F(PrefsFile, NewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn) {
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writePrefsFile(file_, "one").saved);
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writePrefsFile(file_, "two").saved);
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ::umask(mask);
}

TEST_F(PrefsFile, FolderNamedPrefsCannotBeReadOrReplaced) {
    fs::create_directory(file_);

    const PrefsFileText read = readPrefsFile(file_);
    EXPECT_EQ(read.status, PrefsFileText::Status::unreadable);
    EXPECT_EQ(read.reason, "Is a directory");

    const PrefsFileWrite write = writePrefsFile(file_, newPrefsFileText());
    EXPECT_FALSE(write.saved);
    EXPECT_THAT(write.reason, HasSubstr("Is a directory"));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"PREFS"});  // no temporary file left
}

TEST_F(PrefsFile, FolderThatIsARegularFileFailsEvenForRoot) {
    putFile(folder_ / "plain", "not a folder");
    const fs::path inside = folder_ / "plain" / "PREFS";

    const PrefsFileText read = readPrefsFile(inside);
    EXPECT_EQ(read.status, PrefsFileText::Status::unreadable);
    EXPECT_EQ(read.reason, "Not a directory");

    const PrefsFileWrite write = writePrefsFile(inside, newPrefsFileText());
    EXPECT_FALSE(write.saved);
    EXPECT_THAT(write.reason, HasSubstr("Not a directory"));
    EXPECT_EQ(contentOf(folder_ / "plain"), "not a folder");
}

TEST_F(PrefsFile, ReadOnlyFolderKeepsTheGoodFile) {
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders; see the full-disk test";
    putFile(file_, newPrefsFileText());
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);

    const PrefsFileWrite write = writePrefsFile(file_, "PESTPREFS\t1");
    EXPECT_FALSE(write.saved);
    EXPECT_THAT(write.reason, HasSubstr("Permission denied"));
    EXPECT_EQ(contentOf(file_), newPrefsFileText());
}

TEST_F(PrefsFile, UnreadableFileIsAFailureWithItsReason) {
    if (runningAsRoot()) GTEST_SKIP() << "root reads files without read permission";
    putFile(file_, newPrefsFileText());
    fs::permissions(file_, fs::perms::none);
    const PrefsFileText read = readPrefsFile(file_);
    EXPECT_EQ(read.status, PrefsFileText::Status::unreadable);
    EXPECT_EQ(read.reason, "Permission denied");
}

// A disk that fills up halfway through the write, made with a file-size limit (which holds for
// root as well): the good file keeps its content and no partial file is left behind.
TEST_F(PrefsFile, DiskFullHalfwayKeepsTheGoodFile) {
    putFile(file_, newPrefsFileText());
    const std::string longer = "PESTPREFS\t55\t66\t77\t65\t66\t0\t0\t1\t0\t0\t0\tENDOFFILE";

    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{20, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const PrefsFileWrite write = writePrefsFile(file_, longer);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(write.saved);
    EXPECT_THAT(write.reason, HasSubstr("File too large"));
    EXPECT_EQ(contentOf(file_), newPrefsFileText());
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"PREFS"});
}

TEST_F(PrefsFile, LoadTellsReadNoSignatureAndFailureApart) {
    putFile(file_, "PESTPREFS\t1\t2\t3\t89\t78\t0\t1\t0\t0\t1\t0\tENDOFFILE");
    PrefsLoad load = loadPrefs(file_);
    EXPECT_EQ(load.status, PrefsLoad::Status::read);
    EXPECT_EQ(load.values.failKey, 78);
    EXPECT_TRUE(load.values.failAll);
    EXPECT_EQ(selectedMethod(load.values), 3);

    putFile(file_, "SOMETHING\tELSE");
    load = loadPrefs(file_);
    EXPECT_EQ(load.status, PrefsLoad::Status::noSignature);
    EXPECT_EQ(load.message, "");

    fs::remove(file_);
    fs::create_directory(file_);
    load = loadPrefs(file_);
    EXPECT_EQ(load.status, PrefsLoad::Status::failed);
    EXPECT_THAT(load.message, HasSubstr("\"" + file_.string() + "\""));
    EXPECT_THAT(load.message, HasSubstr("Is a directory"));
}

TEST_F(PrefsFile, SaveWritesTheValuesOrSaysWhereAndWhy) {
    ASSERT_EQ(savePrefs(file_, newFilePrefs()), std::nullopt);
    EXPECT_EQ(contentOf(file_), newPrefsFileText());

    fs::remove(file_);
    fs::create_directory(file_);
    const std::optional<std::string> failure = savePrefs(file_, newFilePrefs());
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("could not be saved"));
    EXPECT_THAT(*failure, HasSubstr("\"" + file_.string() + "\""));
    EXPECT_THAT(*failure, HasSubstr("Is a directory"));
}

TEST_F(PrefsFile, BareNameResolvesAgainstTheWorkingFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const fs::path path = prefsFilePath();
    fs::current_path(before);
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path, folder_ / "PREFS");
}

}  // namespace
}  // namespace korvanel
