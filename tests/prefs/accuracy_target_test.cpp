// The accuracy target in Korvanel's settings file: kept and read back, off when cleared, and
// anything the file holds that is no target (hand-edited, from another version) read as none.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "prefs/accuracy_target.h"
#include "support/process_locale.h"
#include "support/temporary_folder.h"

namespace korvanel {
namespace {

// Each test gets its own `root` folder from TemporaryFolderTest, so the settings file named by
// file() starts absent and no test sees another test's file.
class AccuracyTargetFile : public testing_support::TemporaryFolderTest {
protected:
    std::filesystem::path file() const { return root / "korvanel.conf"; }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
};

TEST_F(AccuracyTargetFile, IsKeptReadBackAndCleared) {
    EXPECT_EQ(readAccuracyTarget(file()), std::nullopt);  // off until set
    // The write and the read are repeated under each name in kForeignNumberLocales. The
    // ProcessLocale object lasts one pass of the loop, so each write and read pair runs under one
    // locale, and 2.5 and 0.95 must come back equal every time.
    for (const char* name : testing_support::kForeignNumberLocales) {
        const testing_support::ProcessLocale locale(name);
        ASSERT_EQ(writeAccuracyTarget(file(), AccuracyTarget{2.5, 0.95}), std::nullopt);
        EXPECT_EQ(readAccuracyTarget(file()), AccuracyTarget({2.5, 0.95}));
    }
    // The file is also read back as raw text after the loop. The stored form must hold
    // "within=2.5" with a dot, even though the last write ran under a foreign-number locale.
    std::ifstream in(file());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("within=2.5"), std::string::npos) << text;
    // Writing no target still reports no problem, and the next read gives none again, so clearing
    // is not treated as a failed write.
    ASSERT_EQ(writeAccuracyTarget(file(), std::nullopt), std::nullopt);
    EXPECT_EQ(readAccuracyTarget(file()), std::nullopt);
}

struct StoredCase {
    std::string name;
    std::string text;
    friend void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }
};

class StoredTargetTest : public testing_support::TemporaryFolderTest,
                         public testing::WithParamInterface<StoredCase> {};

TEST_P(StoredTargetTest, IsNoTarget) {
    const std::filesystem::path file = root / "korvanel.conf";
    std::ofstream(file) << GetParam().text;
    EXPECT_EQ(readAccuracyTarget(file), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    NoTarget, StoredTargetTest,
    testing::Values(StoredCase{"share_off_the_grid", "[target]\nwithin=5\nshare=0.93\n"},
                    StoredCase{"within_too_small", "[target]\nwithin=0.1\nshare=0.9\n"},
                    StoredCase{"within_too_large", "[target]\nwithin=80\nshare=0.9\n"},
                    StoredCase{"not_a_number", "[target]\nwithin=five\nshare=0.9\n"},
                    StoredCase{"share_missing", "[target]\nwithin=5\n"},
                    StoredCase{"endless_number",
                               "[target]\nwithin=" + std::string(100, '5') + "\nshare=0.9\n"}),
    [](const testing::TestParamInfo<StoredCase>& row) { return row.param.name; });

// A settings file that is no regular file is neither read nor replaced: the operator is told.
TEST_F(AccuracyTargetFile, AFifoIsNeitherReadNorWritten) {
    // mkfifo puts a named pipe where the settings file goes, and the test stops if it cannot. The
    // read must then give none, the write must return a problem that names the path, and the pipe
    // must still exist afterwards, which shows the file was not replaced.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(readAccuracyTarget(file()), std::nullopt);
    const std::optional<std::string> problem = writeAccuracyTarget(file(), AccuracyTarget{});
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(file().string()), std::string::npos) << *problem;
    EXPECT_TRUE(std::filesystem::is_fifo(file()));
}

}  // namespace
}  // namespace korvanel
