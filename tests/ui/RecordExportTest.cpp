// A kept match record saved where the player finds it: its folder, its name, its rights.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ui/screens/RecordExport.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

class RecordExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests don't meet in one place. Leftovers of a
        // broken run are removed before it is made again.
        dir_ = fs::path(::testing::TempDir()) /
               ("export-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The names are awkward on purpose: White holds slashes and dots, Black a space and a
        // two-byte letter. None of these may reach the file name.
        std::ofstream(dir_ / "record.pdn") << "[Event \"Online match\"]\n[Date \"2026.12.24\"]\n"
                                              "[White \"Ann/../x\"]\n[Black \"Bob Ünal\"]\n"
                                              "[GameType \"21\"]\n\n1. 11-15 23-19 *\n";
    }
    // The variable belongs to the whole process, so it is removed lest the next test sees it.
    void TearDown() override {
        unsetenv("XDG_DOCUMENTS_DIR");
        fs::remove_all(dir_);
    }
    // The result is compared as a whole, so a single extra right for group or others fails a test.
    static fs::perms Rights(const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    }
    fs::path dir_;
};

TEST_F(RecordExportTest, SafeNamesKeepOnlyLettersDigitsDashAndUnderscore) {
    EXPECT_EQ(SafeFileName("Ann-Bob_1"), "Ann-Bob_1");
    // Two dots and a slash give three underscores, and the inner slash one more.
    EXPECT_EQ(SafeFileName("../etc/passwd"), "___etc_passwd");
    EXPECT_EQ(SafeFileName("a b\tc\nd"), "a_b_c_d");
    EXPECT_EQ(SafeFileName("Ü"), "__");  // two bytes of UTF-8
    // Names are cut at 40 characters.
    EXPECT_EQ(SafeFileName(std::string(100, 'x')).size(), 40u);
    EXPECT_EQ(SafeFileName(""), "");
}

TEST_F(RecordExportTest, ACopyGetsANewPrivateFileInAFolderMadeForIt) {
    // Neither level exists yet, so the export has to make both.
    const fs::path folder = dir_ / "documents" / "checkers-games";
    const auto first = ExportRecord(dir_ / "record.pdn", folder);
    ASSERT_TRUE(first);
    // The date's dots become underscores; "/../" gives the four after Ann; the space and the two
    // bytes of the Ü give the three after Bob.
    EXPECT_EQ(first->filename(), "2026_12_24_Ann____x-Bob___nal.pdn");
    EXPECT_EQ(Rights(folder), fs::perms::owner_all);
    EXPECT_EQ(Rights(*first), fs::perms::owner_read | fs::perms::owner_write);
    // Only the file name is cleaned; the record keeps its text.
    EXPECT_EQ(ReadRecordText(*first), ReadRecordText(dir_ / "record.pdn"));
    // A second copy never overwrites the first.
    const auto second = ExportRecord(dir_ / "record.pdn", folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "2026_12_24_Ann____x-Bob___nal-2.pdn");
    EXPECT_TRUE(fs::exists(*first));
}

TEST_F(RecordExportTest, AFolderThePlayerMadeKeepsItsRights) {
    const fs::path folder = dir_ / "mine";
    fs::create_directories(folder);
    // Unlike a folder made by the export, this one may be read by the group, and that has to
    // survive.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(ExportRecord(dir_ / "record.pdn", folder));
    EXPECT_EQ(Rights(folder), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(RecordExportTest, AMissingRecordOrAnUnusableFolderWritesNothing) {
    EXPECT_FALSE(ExportRecord(dir_ / "missing.pdn", dir_ / "out"));
    // The missing record is noticed before the target folder is made.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    EXPECT_FALSE(ExportRecord(dir_ / "record.pdn", {}));
    // A plain file stands where the folder should be.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(ExportRecord(dir_ / "record.pdn", dir_ / "file"));
}

TEST_F(RecordExportTest, TheGamesFolderIsInTheDocumentsFolder) {
    setenv("XDG_DOCUMENTS_DIR", (dir_ / "Docs").c_str(), 1);
    EXPECT_EQ(GamesFolder(), dir_ / "Docs" / "checkers-games");
    // A relative documents folder is no place: the home's is taken.
    setenv("XDG_DOCUMENTS_DIR", "relative", 1);
    const char* home = std::getenv("HOME");
    // Without a home folder there is nothing to compare with.
    if (home && *home)
        EXPECT_TRUE(GamesFolder().string().starts_with(home)) << GamesFolder();
}

}  // namespace
}  // namespace ui
