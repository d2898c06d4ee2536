/*
 * Tests prepare_data_folder, which takes an optional given directory, a folder name and an
 * optional local folder. The cases expect a given directory to be created and returned unchanged.
 * Without one, the named folder under the local folder is created along with any missing parents
 * and returned, while existing contents and even a plain file at that path are left alone. A
 * failed creation returns the system's error text, and an unknown local folder gives success with
 * no folder. Each test works in its own temporary root, which SetUp creates and TearDown removes.
 */
#include "kabuk/window/data_folder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kabuk::window {
namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent processes and tests from sharing a
        // root. remove_all clears anything left from an earlier run with the same name.
        root_ = fs::temp_directory_path() /
                ("kabuk-data-folder-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(DataFolder, CreatedWithMissingParentsThenFound) {
    const fs::path local = root_ / "missing" / "share";
    // The result holds an optional path. A value means success, and an empty optional means there
    // is no folder.
    const auto first = prepare_data_folder(std::nullopt, "com.solvari.film", local);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(*first, local / "com.solvari.film");
    EXPECT_TRUE(fs::is_directory(local / "com.solvari.film"));

    // A second start finds it, and what the engine left there stays.
    std::ofstream{local / "com.solvari.film" / "kept"} << "x";
    const auto second = prepare_data_folder(std::nullopt, "com.solvari.film", local);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, local / "com.solvari.film");
    EXPECT_TRUE(fs::exists(local / "com.solvari.film" / "kept"));
}

TEST_F(DataFolder, GivenDirectoryIsUsedUnchanged) {
    const fs::path given = root_ / "own" / "place";
    // A given directory takes precedence, so the local folder argument is ignored and never
    // created.
    const auto folder = prepare_data_folder(given.string(), "com.solvari.film", root_ / "ignored");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, given);
    EXPECT_TRUE(fs::is_directory(given));
    EXPECT_FALSE(fs::exists(root_ / "ignored"));
}

TEST_F(DataFolder, AFileAtThePathCountsAsExisting) {
    // Only existence is checked. A regular file at the path is returned as the folder and left as
    // a file.
    std::ofstream{root_ / "com.solvari.film"} << "not a folder";
    const auto folder = prepare_data_folder(std::nullopt, "com.solvari.film", root_);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(*folder, root_ / "com.solvari.film");
    EXPECT_TRUE(fs::is_regular_file(root_ / "com.solvari.film"));
}

TEST_F(DataFolder, AParentThatIsAFileFailsWithTheSystemsText) {
    std::ofstream{root_ / "file-not-dir"} << "x";
    // The parent is a regular file, so creation fails. The error must be exactly the system's text
    // with its os error number.
    const auto folder = prepare_data_folder(std::nullopt, "com.solvari.film", root_ / "file-not-dir");
    ASSERT_FALSE(folder.has_value());
    EXPECT_EQ(folder.error(), "Not a directory (os error 20)");
}

TEST_F(DataFolder, UnknownLocalFolderGivesNoDataFolder) {
    // With neither a given directory nor a local folder, the call still succeeds but gives no
    // folder.
    const auto folder = prepare_data_folder(std::nullopt, "com.solvari.film", std::nullopt);
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->has_value());
}

}  // namespace
}  // namespace kabuk::window
