/*
 * Checks that a match written to disk is read back field for field, that a file without a valid
 * record is moved aside with its bytes intact, and that an interrupted or failed write leaves the
 * earlier save readable. Each test works in a temporary directory of its own and calls the read,
 * write and delete functions on one path in it. A log sink gathers Error lines meanwhile, so a
 * test can check the result, the directory listing and the reported errors together.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "rules/Checkers.h"
#include "session/SaveGameFile.h"

namespace session {
namespace {

using rules::Players;
using rules::Promotions;
using rules::Specials;
using rules::TokenData;

class SaveGameFileTest : public ::testing::Test {
  protected:
    SaveGameFileTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("savegame-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          file_(dir_ / SAVE_GAME_FILE),
          logs_([this](engine::LogLevel level, std::string_view line) {
              if (level == engine::LogLevel::Error)
                  errors_.emplace_back(line);
          }) {
        // A run that died earlier under the same process id may have left files here; the tests
        // count on an empty directory.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~SaveGameFileTest() override { std::filesystem::remove_all(dir_); }

    void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Text(const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A match of two people saved in the middle of a multiple capture: Player2's man has taken
    // D4 (still on the board, marked Used) and stands on E5 with F6 left to take.
    static SaveStore MidCapture() {
        rules::Board board;
        for (TokenData t : {TokenData(3, 3, Players::Player2, Promotions::Normal, Specials::None),
                            TokenData(4, 4, Players::Player1, Promotions::Normal, Specials::None),
                            TokenData(6, 6, Players::Player1, Promotions::Normal, Specials::None),
                            TokenData(1, 1, Players::Player2, Promotions::King, Specials::None),
                            TokenData(8, 8, Players::Player1, Promotions::King, Specials::None)})
            board.Set(t);
        // Player2 is to move. The jump from 3,3 over 4,4 to 5,5 leaves 6,6 to take, so the turn
        // does not end and the selection stays on 5,5.
        rules::Checkers match(Players::Player2, board, /*clean=*/false, std::nullopt);
        // Non-fatal checks, because the ASSERT macros need a function returning void and this one
        // returns the store.
        EXPECT_TRUE(match.DoSelect(rules::Coords{3, 3}));
        EXPECT_TRUE(match.DoAction(5, 5).has_value());
        SaveStore store;
        store.ActiveMode = GameModes::PvP;
        store.ActivePlayer = match.GetActivePlayer();
        store.Color = settings::ColorSelectionTypes::Black;
        store.Difficulty = 3;
        store.Selection = match.GetSelection();
        store.TokenList = match.GetTokenList();
        return store;
    }
    // Compares field by field, so a failure names the field that differs. A field added to
    // SaveStore needs a line here too, or its loss on the way to disk goes unnoticed.
    static void ExpectSame(const SaveStore& a, const SaveStore& b) {
        EXPECT_EQ(a.ActiveMode, b.ActiveMode);
        EXPECT_EQ(a.ActivePlayer, b.ActivePlayer);
        EXPECT_EQ(a.Color, b.Color);
        EXPECT_EQ(a.Difficulty, b.Difficulty);
        EXPECT_EQ(a.Selection, b.Selection);
        EXPECT_EQ(a.TokenList, b.TokenList);
    }

    // Members are built in this order: file_ is made from dir_, and the sink in logs_ writes to
    // errors_. Destruction runs backwards, so the sink is gone before the vector it fills.
    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::vector<std::string> errors_;
    engine::LogSinkScope logs_;
};

TEST_F(SaveGameFileTest, RoundTripKeepsAMultipleCaptureInProgress) {
    const SaveStore saved = MidCapture();
    ASSERT_TRUE(saved.Selection.has_value());
    EXPECT_EQ(saved.Selection->Position(), (rules::Coords{5, 5}));
    // All five tokens are still listed, since a captured one is not removed while the capture goes
    // on. The size is asserted because the next check indexes the list.
    ASSERT_EQ(saved.TokenList.size(), 5u);
    // Column by column: the man taken on D4 comes second, still on the board and marked.
    EXPECT_EQ(saved.TokenList[1],
              TokenData(4, 4, Players::Player1, Promotions::Normal, Specials::Used));

    ASSERT_TRUE(WriteSaveGame(file_, saved));
    auto loaded = ReadSaveGame(file_);
    ASSERT_TRUE(loaded.has_value());
    ExpectSame(*loaded, saved);
    EXPECT_TRUE(errors_.empty());

    // The defaults of a new record, without a selection, come back as well.
    ASSERT_TRUE(WriteSaveGame(file_, SaveStore{}));
    loaded = ReadSaveGame(file_);
    ASSERT_TRUE(loaded.has_value());
    ExpectSame(*loaded, SaveStore{});
    EXPECT_EQ(Files(), std::vector<std::string>{SAVE_GAME_FILE});
}

// A first start without a save is an ordinary case: no value, no Error line and no file created by
// the attempt to read.
TEST_F(SaveGameFileTest, MissingFileIsNoSavedGame) {
    EXPECT_FALSE(ReadSaveGame(file_).has_value());
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(SaveGameFileTest, UnreadableOrForeignFilesAreKeptAsideAndReadAsNone) {
    using nlohmann::json;
    // A valid record in editable form. The two helpers below change one value in a copy of it, so
    // a rejection can be put down to that change.
    const json good = json::from_cbor(EncodeSaveGame(MidCapture()));
    auto with = [&](const char* key, json value) {
        json j = good;
        j[key] = std::move(value);
        return Text(json::to_cbor(j));
    };
    // Changes the first token, which is the king on 1,1. PosX 2 thus gives 2,1, a light square:
    // dark squares have an even sum of column and row, as 3,3 and 4,4 do. PosY 0 gives 1,0, below
    // the first row.
    auto token = [&](const char* key, json value) {
        json j = good;
        j["TokenList"][0][key] = std::move(value);
        return Text(json::to_cbor(j));
    };
    json twice = good;
    twice["TokenList"].push_back(twice["TokenList"][0]);
    const std::string encoded = Text(EncodeSaveGame(MidCapture()));

    // The bytes are held in std::string because some cases contain zero bytes, at which a C string
    // would end.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"text", "this is not a saved game"},
        {"truncated", encoded.substr(0, encoded.size() / 2)},
        {"trailing bytes", encoded + "x"},
        {"json text", good.dump()},
        {"foreign record", Text(json::to_cbor(json{{"scores", {1, 2, 3}}}))},
        {"a list", Text(json::to_cbor(json::array({1, 2})))},
        {"another format", with("Format", "preferences")},
        {"newer version", with("Version", 2)},
        {"mode out of range", with("ActiveMode", 7)},
        {"player as text", with("ActivePlayer", "Player2")},
        {"no token list", with("TokenList", nullptr)},
        {"selection off the board",
         with("Selection",
              json{{"Owner", 2}, {"PosX", 9}, {"PosY", 1}, {"Rank", 0}, {"State", 0}})},
        {"token off the board", token("PosY", 0)},
        {"token on a light square", token("PosX", 2)},
        {"unknown owner", token("Owner", 4)},
        {"token without an owner", token("Owner", 3)},
        {"unknown mark", token("State", 9)},
        {"two tokens on a square", Text(json::to_cbor(twice))},
        // Lists inside lists, far deeper than any stack holds when decoded by recursion.
        {"nested too deeply", std::string(150000, '\x81') + '\x00'},
        // A list claiming more entries than memory could hold (found by fuzzing).
        {"impossible list length", std::string("\x9b\x3d\x01\x5b\x87\x87\x87\x87\x87\x87\x87", 11)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The directory is emptied for each case, so a copy kept aside by the one before cannot
        // shift the number in the expected name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        errors_.clear();
        WriteBytes(file_, bytes);

        EXPECT_FALSE(ReadSaveGame(file_).has_value());
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("[GameMode] Saved game not loaded"), std::string::npos)
            << errors_[0];
        EXPECT_NE(errors_[0].find("kept aside as gamesave.save.damaged-1"), std::string::npos)
            << errors_[0];
        // Nothing is lost: the bytes sit beside, and the next save writes a fresh file.
        EXPECT_EQ(engine::ReadWholeFile(dir_ / "gamesave.save.damaged-1"), bytes);
        EXPECT_FALSE(std::filesystem::exists(file_));
        EXPECT_TRUE(WriteSaveGame(file_, SaveStore{}));
        EXPECT_TRUE(ReadSaveGame(file_).has_value());
    }
}

// A directory at the save path exists but cannot be read as a file. It is moved whole, still a
// directory, and the path is free for the next save.
TEST_F(SaveGameFileTest, FileThatCannotBeReadIsMovedAside) {
    std::filesystem::create_directories(file_);
    EXPECT_FALSE(ReadSaveGame(file_).has_value());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "gamesave.save.damaged-1"));
    EXPECT_TRUE(WriteSaveGame(file_, SaveStore{}));
}

TEST_F(SaveGameFileTest, CrashBeforeRenameKeepsTheOldSave) {
    const SaveStore old = MidCapture();
    ASSERT_TRUE(WriteSaveGame(file_, old));
    // A crash after writing part of the next save to the temporary file, before the rename.
    const std::string next = Text(EncodeSaveGame(SaveStore{}));
    // Seven bytes are a fragment of the new record. The read has to take file_ and ignore the .tmp
    // beside it, without an Error line.
    WriteBytes(dir_ / "gamesave.save.tmp", next.substr(0, 7));

    auto loaded = ReadSaveGame(file_);
    ASSERT_TRUE(loaded.has_value());
    ExpectSame(*loaded, old);
    EXPECT_TRUE(errors_.empty());

    // The next save replaces the leftover and the old file whole.
    ASSERT_TRUE(WriteSaveGame(file_, SaveStore{}));
    EXPECT_EQ(Files(), std::vector<std::string>{SAVE_GAME_FILE});
    loaded = ReadSaveGame(file_);
    ASSERT_TRUE(loaded.has_value());
    ExpectSame(*loaded, SaveStore{});
}

TEST_F(SaveGameFileTest, FailedWriteLeavesTheOldFileAndDeleteRemovesAll) {
    const SaveStore old = MidCapture();
    ASSERT_TRUE(WriteSaveGame(file_, old));
    // A directory where the temporary file should go makes the write fail.
    std::filesystem::create_directories(dir_ / "gamesave.save.tmp" / "busy");
    // The entry inside makes that directory non-empty, so neither a plain remove nor a rename over
    // it can clear the way.
    EXPECT_FALSE(WriteSaveGame(file_, SaveStore{}));
    EXPECT_FALSE(errors_.empty());
    auto loaded = ReadSaveGame(file_);
    ASSERT_TRUE(loaded.has_value());
    ExpectSame(*loaded, old);

    std::filesystem::remove_all(dir_ / "gamesave.save.tmp");
    WriteBytes(dir_ / "gamesave.save.tmp", "leftover");
    // Delete has to clear both the save and the .tmp leftover, hence the empty listing.
    EXPECT_TRUE(DeleteSaveGame(file_));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(DeleteSaveGame(file_)) << "deleting what is not there is no failure";
}

}  // namespace
}  // namespace session
