// Durable files on Windows meeting real faults: a disk that fills up, a read-only disk and a
// file another program holds open. scripts/test-windows mounts the disks (tmpfs, one of them
// read-only) and reaches them as Wine drives, named in KORVANEL_SMALL_DISK and
// KORVANEL_READ_ONLY_DISK; without them those tests say they are skipped and why.
//
// Whatever the fault, the promise is the same as on Linux: the call says which file and why,
// the old file is exactly as it was, and nothing of the attempt is left beside it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/durable_file.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> driveFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The failure names the file as the caller did and gives a reason.
void expectNamedFailure(const std::optional<FileError>& error, const fs::path& target) {
    ASSERT_TRUE(error.has_value()) << target.string() << " was said to be written";
    EXPECT_EQ(error->path, target);
    EXPECT_FALSE(error->reason.empty());
}

// A full disk is told as one, in the same words as on Linux.
void expectFullDisk(const std::optional<FileError>& error, const fs::path& target) {
    expectNamedFailure(error, target);
    if (!error) return;
    EXPECT_EQ(error->code, ENOSPC);
    EXPECT_EQ(error->reason, "No space left on device");
}

const std::string kOld = "the bytes before\n";

class SmallDisk : public testing::Test {
protected:
    void SetUp() override {
        const auto drive = driveFromEnvironment("KORVANEL_SMALL_DISK");
        if (!drive) GTEST_SKIP() << "no small disk (scripts/test-windows mounts one as root)";
        folder_ = *drive / "durable";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(SmallDisk, AFileLargerThanTheDiskLeavesTheOldOneAsItWas) {
    const fs::path target = folder_ / "table.csv";
    putBytes(target, kOld);
    const std::string tooLarge(256 * 1024, 'x');  // four times the disk

    expectFullDisk(replaceFile(target, tooLarge), target);
    EXPECT_EQ(bytesOf(target), kOld);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"table.csv"});
    // Nothing of the attempt holds the disk's room: a small file is written at once.
    EXPECT_FALSE(replaceFile(target, "small\n").has_value());
    EXPECT_EQ(bytesOf(target), "small\n");
}

TEST_F(SmallDisk, ARecordThatDoesNotFitIsCutOffAgain) {
    const fs::path journal = folder_ / "journal.csv";
    AppendFile file;
    ASSERT_FALSE(file.create(journal).has_value());
    ASSERT_FALSE(file.append("step,1\n").has_value());

    expectFullDisk(file.append(std::string(256 * 1024, 'r') + "\n"), journal);
    file.close();
    EXPECT_EQ(bytesOf(journal), "step,1\n");
}

TEST_F(SmallDisk, AFolderThatDoesNotFitIsNotLeftHalfWritten) {
    const fs::path target = folder_ / "export";
    const std::vector<FolderFile> files = {{"README", "a dataset\n"},
                                           {"sub-1/beh/runs.tsv", std::string(256 * 1024, 't')}};

    const auto failure = writeFolder(target, files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, ENOSPC) << failure->reason;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(namesIn(folder_).empty());
}

TEST(ReadOnlyDisk, AFileOnItIsNeitherReplacedNorLeftChanged) {
    const auto drive = driveFromEnvironment("KORVANEL_READ_ONLY_DISK");
    if (!drive) GTEST_SKIP() << "no read-only disk (scripts/test-windows mounts one as root)";
    const fs::path target = *drive / "kept.txt";  // scripts/test-windows put it there
    ASSERT_EQ(bytesOf(target), kOld);

    expectNamedFailure(replaceFile(target, "new bytes\n"), target);
    EXPECT_EQ(bytesOf(target), kOld);
    EXPECT_EQ(namesIn(*drive), std::vector<std::string>{"kept.txt"});

    AppendFile journal;
    expectNamedFailure(journal.create(*drive / "journal.csv"), *drive / "journal.csv");
    EXPECT_FALSE(fs::exists(*drive / "journal.csv"));
}

// Another program has the file open without letting anyone else delete or replace it, as an
// editor or a spreadsheet does on Windows.
class HeldFile : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / "korvanel-held-file-test";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        target_ = folder_ / "table.csv";
        putBytes(target_, kOld);
        held_ = CreateFileW(target_.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held_, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    }
    void TearDown() override {
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
    fs::path target_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(HeldFile, IsNotReplacedAndNothingIsLeftBesideIt) {
    expectNamedFailure(replaceFile(target_, "new bytes\n"), target_);
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    EXPECT_EQ(bytesOf(target_), kOld);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"table.csv"});
    // Once it is let go, it is replaced as any file.
    EXPECT_FALSE(replaceFile(target_, "new bytes\n").has_value());
    EXPECT_EQ(bytesOf(target_), "new bytes\n");
}

TEST_F(HeldFile, ItsWriterLockIsSeenByAnotherOpening) {
    CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
    AppendFile writer;
    ASSERT_FALSE(writer.reopen(target_, kOld.size()).has_value());
    EXPECT_FALSE(isLockedByAWriter(target_));
    ASSERT_FALSE(writer.lock().has_value());
    EXPECT_TRUE(isLockedByAWriter(target_));

    AppendFile second;
    ASSERT_FALSE(second.reopen(target_, kOld.size()).has_value());
    EXPECT_TRUE(second.lock().has_value()) << "two writers held the lock at once";
    writer.unlock();
    EXPECT_FALSE(isLockedByAWriter(target_));
}

}  // namespace
}  // namespace korvanel
