#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace korvanel::testing_support {

// A GoogleTest fixture with a fresh folder of its own for each test, `root`, removed afterwards.
// The folder is new (never one that was there before) and only its owner may enter it, on
// every system.
class TemporaryFolderTest : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device entropy;
        for (int attempt = 0; attempt < 100 && root.empty(); ++attempt) {
            const fs::path candidate =
                fs::temp_directory_path() / ("korvanel-test-" + std::to_string(entropy()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                fs::permissions(candidate, fs::perms::owner_all, error);
                root = candidate;
            }
            ASSERT_FALSE(error) << candidate.string() << ": " << error.message();
        }
        ASSERT_FALSE(root.empty()) << "no new folder in " << fs::temp_directory_path().string();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

}  // namespace korvanel::testing_support
