#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace korvanel::testing_support {

// Makes a new folder in the system's temporary folder (never one that was there before), which
// only its owner may enter, on every system; `folder` stays empty when that failed.
inline void makePrivateFolder(std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("korvanel-test-" + std::to_string(entropy()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, error);
            folder = candidate;
        }
        ASSERT_FALSE(error) << candidate.string() << ": " << error.message();
    }
    ASSERT_FALSE(folder.empty()) << "no new folder in " << fs::temp_directory_path().string();
}

// A GoogleTest fixture with a fresh folder of its own for each test, `root` (made by
// makePrivateFolder), removed afterwards.
class TemporaryFolderTest : public testing::Test {
protected:
    void SetUp() override { makePrivateFolder(root); }
    void TearDown() override {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

}  // namespace korvanel::testing_support
