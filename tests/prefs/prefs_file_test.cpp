/*
 * Tests the loading and saving of the preferences file through loadPrefs, savePrefs and
 * prefsFilePath, each test working in a temporary folder that the PrefsFile fixture creates and
 * removes. Loads are checked for the outcomes missing, read, noSignature and failed, and for the
 * message that comes with a failure. Saves are checked for exact content, for leaving no extra
 * file, for writing through a symbolic link, and for keeping the old file when the write fails
 * partway. A parameterized suite puts special files at the PREFS path and expects each to be
 * refused quickly with a fixed reason.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "prefs/prefs_file.h"
#include "support/case_name.h"
#include "support/file_faults.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Each test works in a fresh folder of its own.
class PrefsFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing six X characters in place and creates the folder, so it
        // needs the writable buffer of the string. On failure it returns null and ASSERT_NE ends
        // SetUp before folder_ is set.
        std::string pattern = (fs::temp_directory_path() / "prefs_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // After a successful mkdtemp, pattern holds the path of the folder that was created.
        folder_ = pattern;
        file_ = folder_ / "PREFS";
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner rights are added back before removal, so a folder whose rights a test took away
        // can still be emptied. Errors go to the ignored code, so TearDown never throws.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Binary mode writes the text byte for byte, with no line-end translation.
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
        // Sorting makes the comparison with an expected list independent of directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(PrefsFile, MissingFileIsMissingNotAFailure) {
    // A missing file is a normal outcome, so its message stays empty. Only failed carries text.
    EXPECT_EQ(loadPrefs(file_).status, PrefsLoad::Status::missing);
    EXPECT_EQ(loadPrefs(file_).message, "");
}

TEST_F(PrefsFile, SavesExactlyTheTextAndLeavesNothingElse) {
    // A 500-byte file comes first, so the save must replace a longer file entirely. The content
    // check afterwards shows that no tail of the old bytes survives.
    putFile(file_, std::string(500, 'x'));
    ASSERT_EQ(savePrefs(file_, newFilePrefs()), std::nullopt);
    EXPECT_EQ(contentOf(file_), newPrefsFileText());
    // Only PREFS remains, so any helper file the save used is gone.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"PREFS"});
    const PrefsLoad load = loadPrefs(file_);
    EXPECT_EQ(load.status, PrefsLoad::Status::read);
    EXPECT_EQ(load.values.successKey, newFilePrefs().successKey);
}

// Anything that is not a small regular file is refused at once with the one message, naming
// the file and the reason: nothing blocks (a FIFO), nothing is read without end (/dev/zero).
struct OddPrefs {
    std::string name;
    std::string reason;
};

// gtest calls this to print a parameter, so each case shows by its name.
void PrintTo(const OddPrefs& c, std::ostream* out) {
    *out << c.name;
}

class OddPrefsFile : public PrefsFile, public testing::WithParamInterface<OddPrefs> {
protected:
    void arrange(const std::string& kind) {
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
        }
        if (kind == "link_to_dev_zero") fs::create_symlink("/dev/zero", file_);
        if (kind == "link_to_dev_null") fs::create_symlink("/dev/null", file_);
        if (kind == "folder") fs::create_directory(file_);
        // 8000 tabs after a valid text push the file well past the 4096-byte limit named in the
        // reason.
        if (kind == "oversized") putFile(file_, newPrefsFileText() + std::string(8000, '\t'));
    }
};

TEST_P(OddPrefsFile, IsRefusedAtOnceWithTheFileAndTheReason) {
    const OddPrefs& c = GetParam();
    arrange(c.name);
    // The time bound catches a load that would block opening the FIFO or read /dev/zero without
    // end.
    const auto startedAt = std::chrono::steady_clock::now();
    const PrefsLoad load = loadPrefs(file_);
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(5));
    EXPECT_EQ(load.status, PrefsLoad::Status::failed);
    EXPECT_EQ(load.message, prefsReadFailureMessage(file_, c.reason));
    EXPECT_THAT(load.message, HasSubstr("\"" + file_.string() + "\""));
}

INSTANTIATE_TEST_SUITE_P(Odd, OddPrefsFile,
                         testing::Values(OddPrefs{"fifo", "Not a regular file"},
                                         OddPrefs{"link_to_dev_zero", "Not a regular file"},
                                         OddPrefs{"link_to_dev_null", "Not a regular file"},
                                         OddPrefs{"folder", "Is a directory"},
                                         OddPrefs{"oversized", "Too large (more than 4096 bytes)"}),
                         testing_support::CaseName());

// PREFS kept elsewhere through a symbolic link: read through it, and saved through it into the
// file it names, the link staying a link.
TEST_F(PrefsFile, LinkedPrefsIsReadAndWrittenThroughTheLink) {
    fs::create_directory(folder_ / "shared");
    putFile(folder_ / "shared" / "prefs",
            "PESTPREFS\t1\t2\t3\t89\t78\t0\t1\t0\t0\t1\t0\tENDOFFILE");
    // The link target is relative, so it resolves against the folder that holds the link.
    fs::create_symlink("shared/prefs", file_);
    EXPECT_EQ(loadPrefs(file_).values.failKey, 78);

    ASSERT_EQ(savePrefs(file_, newFilePrefs()), std::nullopt);
    // The save must write into the named file and leave the link itself as a link with the same
    // target.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::read_symlink(file_), "shared/prefs");
    EXPECT_EQ(contentOf(folder_ / "shared" / "prefs"), newPrefsFileText());
    EXPECT_EQ(loadPrefs(file_).values.failKey, newFilePrefs().failKey);
}

// A disk that fills up halfway through the save (a file-size limit, which holds for root as
// well): the good file keeps its content, no partial file is left, and the message says why.
TEST_F(PrefsFile, DiskFullHalfwayKeepsTheGoodFile) {
    putFile(file_, newPrefsFileText());
    PrefsValues values = newFilePrefs();
    // A changed value makes the new text differ, so the content check proves the old file was
    // kept.
    values.successKey = 65;
    std::optional<std::string> failure;
    {
        // The limit lasts only for this block, so the later reads and TearDown run without it.
        const testing_support::FileSizeLimit limit(20);
        failure = savePrefs(file_, values);
    }
    ASSERT_TRUE(failure.has_value());
    // "File too large" is the strerror text of EFBIG, which a write past the file-size limit
    // reports.
    EXPECT_EQ(*failure, prefsSaveFailureMessage(file_, "File too large"));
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

    // A text whose first field is not the signature gives noSignature, with no message.
    putFile(file_, "SOMETHING\tELSE");
    load = loadPrefs(file_);
    EXPECT_EQ(load.status, PrefsLoad::Status::noSignature);
    EXPECT_EQ(load.message, "");

    fs::remove(file_);
    // A directory at the path cannot be read as a file, so the load fails and the reason names
    // that.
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
    // The same directory makes the save fail. The message must say it could not be saved, quote
    // the path and give the reason.
    fs::create_directory(file_);
    const std::optional<std::string> failure = savePrefs(file_, newFilePrefs());
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("could not be saved"));
    EXPECT_THAT(*failure, HasSubstr("\"" + file_.string() + "\""));
    EXPECT_THAT(*failure, HasSubstr("Is a directory"));
}

TEST_F(PrefsFile, BareNameResolvesAgainstTheWorkingFolder) {
    const fs::path before = fs::current_path();
    // The working folder is changed only around the call and restored before the checks, so later
    // tests and TearDown do not run inside the folder being removed.
    fs::current_path(folder_);
    const fs::path path = prefsFilePath();
    fs::current_path(before);
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path, folder_ / "PREFS");
}

}  // namespace
}  // namespace korvanel
