/*
 * Checks the preference store against real files: values written by one store are read by a second
 * one opened on the same path, which stands for a restart. Other tests put broken or half-written
 * files in place first and check what the store loads, moves aside or leaves alone. Each test
 * works in its own temporary directory.
 */
#include "engine/PreferenceStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/AtomicFile.h"

namespace engine {
namespace {

class PreferenceStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart. Clearing the directory first removes
        // leftovers of an earlier process that had the same id.
        dir_ = std::filesystem::temp_directory_path() /
               ("prefs-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / "prefs.json"; }
    std::filesystem::path dir_;
};

TEST_F(PreferenceStoreTest, TypedValuesSurviveARestart) {
    {
        PreferenceStore store(File());
        store.SetInt("Difficulty", 3);
        store.SetFloat("volume", 0.5f);
        store.SetString("rule_set", "English");
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("Difficulty"), 3);
    EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.5f);
    EXPECT_EQ(store.GetString("rule_set"), "English");
    // A value read as another type reads as the fallback.
    EXPECT_EQ(store.GetInt("rule_set", 7), 7);
    EXPECT_EQ(store.GetString("missing", "x"), "x");
}

TEST_F(PreferenceStoreTest, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
    {
        // The inner scope closes the stream, so the text is on disk before the store opens the
        // file.
        std::ofstream out(File());
        out << "{ not json";
    }
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("Difficulty"));
    EXPECT_FALSE(std::filesystem::exists(File()));
    auto aside = File();
    // On a path, += appends without a separator, giving prefs.json.damaged-1 beside the original.
    // The /= operator would name a file inside prefs.json.
    aside += ".damaged-1";
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(*ReadWholeFile(aside), "{ not json");
    store.SetInt("Difficulty", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(*ReadWholeFile(aside), "{ not json");  // never overwritten
}

TEST_F(PreferenceStoreTest, DeeplyNestedFileIsKeptAsideLikeAnyDamagedOne) {
    // The brackets balance, but they nest 300000 deep, enough to exhaust the stack of a parser
    // that recurses once per level.
    const std::string deep =
        R"({"format":"x","values":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    std::ofstream(File()) << deep;
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("Difficulty"));
    auto aside = File();
    aside += ".damaged-1";
    // Compares the result without dereferencing it, so a missing file fails the check instead of
    // reading an empty result.
    EXPECT_EQ(ReadWholeFile(aside), deep);
}

TEST_F(PreferenceStoreTest, CrashBetweenWriteAndRenameKeepsTheOldFile) {
    {
        PreferenceStore store(File());
        store.SetInt("Difficulty", 1);
        ASSERT_TRUE(store.Save());
    }
    // A crash after the temporary file was written but before the rename leaves it behind.
    {
        std::ofstream half(File().string() + ".tmp");
        half << "{\"format\":\"checkers-pre";
    }
    PreferenceStore store(File());
    // The value comes from prefs.json, so the truncated .tmp file was ignored. The save below must
    // also succeed with that leftover still in place.
    EXPECT_EQ(store.GetInt("Difficulty"), 1);
    store.SetInt("Difficulty", 2);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(File()).GetInt("Difficulty"), 2);
}

TEST_F(PreferenceStoreTest, SaveWritesOnlyWhenChanged) {
    PreferenceStore store(File());
    // With nothing changed, Save reports success and still creates no file.
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(std::filesystem::exists(File()));
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.Dirty());
    EXPECT_TRUE(std::filesystem::exists(File()));
}

}  // namespace
}  // namespace engine
