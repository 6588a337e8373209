#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/Record.h"
#include "rules/Board.h"
#include "rules/Turn.h"
#include "session/ServerRecord.h"

namespace session {

// Who played and what kind of match it was, for the record's tags, and the match's key.
struct RecordNames {
    std::string event;
    std::string local;
    std::string opponent;
    // Joins the file name when it is a record key: the match history finds the record by it.
    std::string key{};
};

// 1 to 32 hexadecimal digits, as online match ids are: safe in a file name.
bool IsRecordKey(std::string_view key);
// A fresh key for a match that has no online id.
std::string NewRecordKey();
// The record of the match with that key in the records folder; none when there is none.
std::optional<std::filesystem::path> FindRecord(const std::filesystem::path& folder,
                                                std::string_view key);

// Keeps the turns of the running match as they are played and writes the finished match as a
// PDN game into the records folder. The game's board always shows the local player (Player2)
// at the bottom; the record's board shows White there, so a local Black is turned around.
class MatchRecorder {
  public:
    static constexpr std::size_t kKeptRecords = 50;

    void Start(const rules::Board& board, rules::Players toMove, rules::RuleSet ruleSet,
               bool localWhite);
    // The board after a turn; the turn is the one the rules allow that leads there. An unchanged
    // board adds nothing; a board no turn leads to starts the record again from it.
    void TurnPlayed(const rules::Board& board, rules::Players toMove);
    // The finished match's file (the oldest beyond kKeptRecords removed); none when nothing was
    // played or the file could not be written.
    std::optional<std::filesystem::path> Save(const std::filesystem::path& folder,
                                              const RecordNames& names, rules::GameEnd end);
    // The same for an online match from the server's turns (its end time dates it); none when
    // they are not turns the rules allow one after the other.
    static std::optional<std::filesystem::path> SaveServer(const std::filesystem::path& folder,
                                                           const RecordNames& names,
                                                           const ServerRecord& server);

    // Takes back the side's last turn and every turn after it (the opponent's reply), or only
    // the side's turn in progress when board differs from the last completed one. The position
    // to play on, as the game's board shows it; none when the side has no turn to take back.
    // The next Start from that position keeps the turns before it.
    std::optional<rules::TurnPosition> TakeBack(rules::Players side, const rules::Board& board);

    const std::vector<std::vector<rules::TurnStep>>& Turns() const { return turns_; }

  private:
    // The game's board as the record shows it, and back: both turn the board round for a local
    // Black.
    rules::TurnPosition ToRecord(const rules::Board& board, rules::Players toMove) const;
    rules::TurnPosition ToGame(const rules::TurnPosition& position) const;

    rules::RuleSet ruleSet_ = rules::RuleSet::English;
    bool localWhite_ = true;
    bool started_ = false;
    rules::TurnPosition start_;
    rules::TurnPosition last_;
    std::vector<std::vector<rules::TurnStep>> turns_;
    bool keepOnStart_ = false;
};

}  // namespace session
