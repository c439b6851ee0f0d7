/*
 * Checks writeFolder, which takes a target path and a list of FolderFile entries (relative path
 * plus bytes) and returns an empty optional on success or a failure holding a path and a reason
 * text. Each test gets its own temporary root with an empty `work` folder. The tests compare the
 * whole sorted tree under it, as namesIn lists it, before and after the call. Besides the exact
 * tree, bytes and folder mode, they require that an existing target is refused and left as it was.
 * A full disk, or a folder that takes no new entries, must leave nothing behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/durable_file.h"
#include "support/case_name.h"
#include "support/file_faults.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// The nested paths make writeFolder create folders on the way. The last entry, 64 KiB, is far
// larger than the others, and the full-disk test expects the failure to name that file.
const std::vector<FolderFile> kExport{
    {"README", "what it holds\n"},
    {"sub-S014/ses-1/beh/run_beh.tsv", "pulse\tstep\n1\t1\n"},
    {"sub-S014/ses-1/beh/run_beh.json", "{}\n"},
    {"sub-unknown/beh/other_beh.tsv", std::string(64 * 1024, 'x')},
};

// Reads in binary mode, so tabs and newlines compare byte for byte against FolderFile::bytes.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file and folder below `folder` is listed relative to it and sorted, so two trees compare
// as whole vectors whatever order the iterator visits them in. The folder itself is not in the
// list.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder `work` for each test, inside one that others may pass through.
class WriteFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "write_folder_test.XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside pattern's own buffer, which is why pattern is then
        // taken as the root path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        root_ = pattern;
        // Mode 0711: other users may pass through the root to reach `work`, but may not list the
        // root.
        fs::permissions(root_,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        work_ = root_ / "work";
        fs::create_directory(work_);
    }
    void TearDown() override {
        // The disk object is released first, so it is gone before the folders under it are
        // removed.
        disk_.reset();
        std::error_code ignored;
        // Owner rights on work_ are put back so that remove_all can enter it and delete inside.
        // Errors go to `ignored`, so cleanup never throws.
        fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path work_;
    std::unique_ptr<testing_support::SmallDisk> disk_;
};

TEST_F(WriteFolder, MakesTheFolderWithExactlyTheFiles) {
    // The expected mode 0755 below is 0777 with the 022 mask taken away. The old mask is restored
    // right after the call so that it does not leak into other tests.
    const mode_t mask = ::umask(022);
    const auto failure = writeFolder(work_ / "export", kExport);
    ::umask(mask);
    ASSERT_FALSE(failure.has_value()) << failure->reason;
    // Ten entries: the export folder, README, three folders and two files under sub-S014, and two
    // folders and one file under sub-unknown.
    EXPECT_EQ(namesIn(work_),
              (std::vector<std::string>{
                  "export", "export/README", "export/sub-S014", "export/sub-S014/ses-1",
                  "export/sub-S014/ses-1/beh", "export/sub-S014/ses-1/beh/run_beh.json",
                  "export/sub-S014/ses-1/beh/run_beh.tsv", "export/sub-unknown",
                  "export/sub-unknown/beh", "export/sub-unknown/beh/other_beh.tsv"}));
    for (const FolderFile& file : kExport)
        EXPECT_EQ(contentOf(work_ / "export" / file.path), file.bytes) << file.path;
    EXPECT_EQ(fs::status(work_ / "export").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
}

TEST_F(WriteFolder, TakesTheNameOfAnEmptyFolder) {
    fs::create_directory(work_ / "export");
    // An empty folder already at the target is accepted in place of a new one, and the trailing
    // slash in the path is accepted too.
    ASSERT_FALSE(writeFolder(work_ / "export/", kExport).has_value());
    EXPECT_EQ(contentOf(work_ / "export/README"), "what it holds\n");
    EXPECT_EQ(namesIn(work_).size(), 10u);
}

struct Refusal {
    std::string name;
    std::string existing;  // "file" or "folder with a file"
    // Gives gtest the case name to print in failure messages.
    friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
};

class WriteFolderRefuses : public WriteFolder, public testing::WithParamInterface<Refusal> {};

// A plain file and a folder that already holds a file are both refused with the EEXIST text. The
// failure names the target itself, and the listing of work_ must be unchanged.
TEST_P(WriteFolderRefuses, WhatIsThereAlreadyAndLeavesItAsItWas) {
    const fs::path target = work_ / "export";
    if (GetParam().existing == "file") {
        // The temporary stream is closed at the end of the statement, so "old" is on disk before
        // the listing is taken.
        std::ofstream(target) << "old";
    } else {
        fs::create_directory(target);
        std::ofstream(target / "old.txt") << "old";
    }
    const std::vector<std::string> before = namesIn(work_);
    const auto failure = writeFolder(target, kExport);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, target);
    EXPECT_EQ(failure->reason, "File exists");
    EXPECT_EQ(namesIn(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFolderRefuses,
                         testing::Values(Refusal{"a_file", "file"},
                                         Refusal{"a_folder_with_files", "folder with a file"}),
                         testing_support::CaseName());

TEST_F(WriteFolder, AFullDiskLeavesNothingAndNamesTheFile) {
    disk_ = std::make_unique<testing_support::SmallDisk>(work_, 256 * 1024);
    // When the small disk cannot be made, the test is skipped with whyNot's reason rather than
    // failed.
    if (disk_->whyNot()) GTEST_SKIP() << *disk_->whyNot();
    ASSERT_TRUE(testing_support::fillDisk(work_ / "filler", 16 * 1024));
    const auto failure = writeFolder(work_ / "export", kExport);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, work_ / "export/sub-unknown/beh/other_beh.tsv");
    EXPECT_EQ(failure->reason, "No space left on device");
    // Only the filler may remain, so writeFolder must take away every file and folder it had made
    // before the write failed.
    EXPECT_EQ(namesIn(work_), std::vector<std::string>{"filler"}) << "nothing half-written";
}

TEST_F(WriteFolder, AFolderThatTakesNoNewFolderLeavesNothing) {
    // Mode 0755: others may read and pass through work_ but not create in it.
    fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    std::string whyNot;
    // The lambda reports either the failing path and reason or "written". outcome is empty when
    // the unprivileged run could not happen, and whyNot then says why.
    const auto outcome = testing_support::runUnprivileged(
        [&]() -> std::string {
            const auto failure = writeFolder(work_ / "export", kExport);
            return failure ? failure->path.string() + ": " + failure->reason : "written";
        },
        whyNot);
    if (!outcome) GTEST_SKIP() << whyNot;
    EXPECT_EQ(*outcome, (work_ / "export").string() + ": Permission denied");
    // The refused call must not have left even an empty export folder.
    EXPECT_TRUE(fs::is_empty(work_));
}

}  // namespace
}  // namespace korvanel
