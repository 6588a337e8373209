/*
 * Runs a table of write sequences against the tree of a SQLite store and compares the node "a"
 * with the expected JSON after the last write. Each case gets a new database file with a neighbour
 * "ab" stored beside the node. The neighbour must survive each sequence, including the ones that
 * delete "a".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "store/Store.h"

// Writes of the database tree replace a node whole, whatever stood there and below it before,
// and leave its neighbours alone.
namespace servertest {
namespace {

using nlohmann::json;

struct Write {
    const char* path;
    json value;
};

// The writes run in order on one store, so a later one meets what the earlier ones left.
struct Case {
    const char* name;
    std::vector<Write> writes;
    json expected;  // the whole "a" node afterwards
};

class TreeStoreTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("checkers-tree-test-" + std::to_string(std::random_device()()) + ".db");
        store_ = server::store::OpenSqliteStore(file_.string(), 2);
        // Its path starts like the node's: no write of "a" may reach it.
        store_->WriteTree("ab", "neighbour");
    }
    void TearDown() override {
        // Closes the database first, so that SQLite has let go of its files.
        store_.reset();
        // In write-ahead mode SQLite keeps two more files beside the database. Removing one that
        // does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file_.string() + suffix);
    }

    std::filesystem::path file_;
    std::unique_ptr<server::store::Store> store_;
};

TEST_P(TreeStoreTest, AWriteReplacesTheNodeWholeAndNothingBesideIt) {
    for (const auto& w : GetParam().writes)
        store_->WriteTree(w.path, w.value);
    EXPECT_EQ(store_->ReadTree("a"), GetParam().expected);
    EXPECT_EQ(store_->ReadTree("ab"), json("neighbour"));
}

// Inner lists of pairs that start with a string become JSON objects, so {{"c", 2}} is {"c": 2}.
// Where null is expected, nothing may be left: an empty object deletes the node just as null does.
// The last case has a/xy beside a/x, a name that merely starts the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeStoreTest,
    ::testing::Values(
        Case{"LeafBecomesObject", {{"a/b", 1}, {"a/b", {{"c", 2}}}}, {{"b", {{"c", 2}}}}},
        Case{"ObjectBecomesLeaf", {{"a/b", {{"c", 2}, {"d", 3}}}, {"a/b", 5}}, {{"b", 5}}},
        Case{"PartlyKeptObject",
             {{"a", {{"x", 1}, {"y", {{"z", 2}}}}}, {"a", {{"y", {{"z", 2}}}, {"w", 3}}}},
             {{"w", 3}, {"y", {{"z", 2}}}}},
        Case{"ValueBelowALeaf", {{"a", 1}, {"a/b/c", 2}}, {{"b", {{"c", 2}}}}},
        Case{"SameValueAgain", {{"a", {{"x", "v"}}}, {"a", {{"x", "v"}}}}, {{"x", "v"}}},
        Case{"NullDeletes", {{"a", {{"x", 1}}}, {"a", nullptr}}, nullptr},
        Case{"EmptyObjectDeletes", {{"a", {{"x", 1}}}, {"a", json::object()}}, nullptr},
        Case{"SiblingsStay",
             {{"a/x", 1}, {"a/xy", 2}, {"a/y", 3}, {"a/x", {{"k", 1}}}},
             {{"x", {{"k", 1}}}, {"xy", 2}, {"y", 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servertest
