// Durable files on an ordinary Windows disk: the bytes written are exactly the bytes asked for
// (no CR LF anywhere), files grow by whole records, readings refuse what is too large, and the
// names are the UTF-8 names the caller gave.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "platform/path_text.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so no line-ending translation happens; a missing file gives an empty
// string.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists the folder's entries as UTF-8 names, to show that nothing but the expected files is left.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(utf8Of(entry.path().filename()));
    return names;
}

using DurableFile = testing_support::TemporaryFolderTest;

// The first version is longer than the second, so a leftover tail would show in the bytes. The
// second holds LF, CR LF and a 0x1A byte, which must come back unchanged. replaceOwnFile with
// empty text must leave a zero-length file.
TEST_F(DurableFile, ReplacingWritesExactlyTheBytesAndLeavesNothingBeside) {
    const fs::path target = root / pathOfUtf8("\xC5\x81ukasz_\xE6\xB8\xAC\xE8\xA9\xA6.csv");
    ASSERT_FALSE(replaceFile(target, "a longer first version\n").has_value());
    ASSERT_FALSE(replaceFile(target, "a,b\nc\r\n\x1A\n").has_value());
    EXPECT_EQ(bytesOf(target), "a,b\nc\r\n\x1A\n");
    // Only the target is in the folder, under the same UTF-8 name it was given.
    EXPECT_EQ(namesIn(root),
              std::vector<std::string>{"\xC5\x81ukasz_\xE6\xB8\xAC\xE8\xA9\xA6.csv"});
    ASSERT_FALSE(replaceOwnFile(target, "").has_value());
    EXPECT_EQ(bytesOf(target), "");
}

// The failure names the path with a non-empty reason, and the folder is still a folder.
TEST_F(DurableFile, AFolderIsNeverReplaced) {
    fs::create_directory(root / "report.txt");
    const auto failure = replaceOwnFile(root / "report.txt", "x");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, root / "report.txt");
    EXPECT_FALSE(failure->reason.empty());
    EXPECT_TRUE(fs::is_directory(root / "report.txt"));
}

// The inner block ends the first AppendFile. Then a cut-off record is appended from outside, and
// reopen at 14, the length of "step,1\nstep,2\n" (7 + 7), drops it before the next append.
TEST_F(DurableFile, AppendFileGrowsByRecordsAndReopensAfterTheWholeOnes) {
    const fs::path journal = root / "run.csv";
    {
        AppendFile file;
        ASSERT_FALSE(file.create(journal).has_value());
        ASSERT_FALSE(file.append("step,1\n").has_value());
        ASSERT_FALSE(file.append("step,2\n").has_value());
        EXPECT_EQ(bytesOf(journal), "step,1\nstep,2\n");
    }
    std::ofstream(journal, std::ios::binary | std::ios::app) << "step,3 cut sh";
    AppendFile again;
    ASSERT_FALSE(again.reopen(journal, 14).has_value());
    EXPECT_EQ(bytesOf(journal), "step,1\nstep,2\n");
    ASSERT_FALSE(again.append("step,3\n").has_value());
    again.close();
    EXPECT_EQ(bytesOf(journal), "step,1\nstep,2\nstep,3\n");

    // create refuses an existing file with EEXIST, and reopen at 100 fails because the file holds
    // only 21 bytes.
    AppendFile second;
    const auto exists = second.create(journal);
    ASSERT_TRUE(exists.has_value());
    EXPECT_EQ(exists->code, EEXIST);
    EXPECT_TRUE(second.reopen(journal, 100).has_value()) << "longer than the file";
}

// An 8-byte file is read at a limit of 8 and refused at 7. A missing file has a status of its own,
// a folder fails, and readFileTail returns the last 3 bytes.
TEST_F(DurableFile, SmallFilesAreReadWholeOrRefused) {
    std::ofstream(root / "PREFS", std::ios::binary) << "12345678";
    const SmallFile whole = readSmallFile(root / "PREFS", 8);
    ASSERT_EQ(whole.status, SmallFile::Status::read);
    EXPECT_EQ(whole.bytes, "12345678");
    EXPECT_EQ(readSmallFile(root / "PREFS", 7).status, SmallFile::Status::failed);
    EXPECT_EQ(readSmallFile(root / "missing", 8).status, SmallFile::Status::missing);
    fs::create_directory(root / "folder");
    EXPECT_EQ(readSmallFile(root / "folder", 8).status, SmallFile::Status::failed);
    const SmallFile tail = readFileTail(root / "PREFS", 3);
    ASSERT_EQ(tail.status, SmallFile::Status::read);
    EXPECT_EQ(tail.bytes, "678");
}

// createFolders makes nested folders. writeFolder makes the subfolders that '/' names imply, and
// refuses an existing target with EEXIST, leaving the first README as it was.
TEST_F(DurableFile, AFolderIsWrittenWholeAndNotOverAnother) {
    const fs::path target = root / "export";
    ASSERT_FALSE(createFolders(root / "deep" / "er").has_value());
    EXPECT_TRUE(fs::is_directory(root / "deep" / "er"));
    ASSERT_FALSE(writeFolder(target, {{"README", "a dataset\n"}, {"sub-1/beh/runs.tsv", "a\tb\n"}})
                     .has_value());
    EXPECT_EQ(bytesOf(target / "README"), "a dataset\n");
    EXPECT_EQ(bytesOf(target / "sub-1" / "beh" / "runs.tsv"), "a\tb\n");
    const auto again = writeFolder(target, {{"README", "other\n"}});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->code, EEXIST);
    EXPECT_EQ(bytesOf(target / "README"), "a dataset\n");
}

// These are the exact texts the errno codes must give, the same words other tests expect as a
// save's reason.
TEST(SystemReason, IsTheSameWordsAsOnEverySystem) {
    EXPECT_EQ(systemReason(ENOSPC), "No space left on device");
    EXPECT_EQ(systemReason(ENOENT), "No such file or directory");
    EXPECT_EQ(systemReason(EACCES), "Permission denied");
}

}  // namespace
}  // namespace korvanel
