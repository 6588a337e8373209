#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Component.h"
#include "online/PlayNetService.h"
#include "rules/MoveText.h"
#include "rules/Types.h"

namespace session {
class GameMode;
}

namespace online {

// Turns the running online match's shared data into play on the local board: starts the local
// game when the match runs, decides who moves first, replays each turn of the opponent step by
// step (the squares mirrored), and ends the match when a player wins, leaves or runs out of
// time. Lives on the object of the match controller, for the whole run.
class CasualNetService : public engine::Component {
  public:
    // The opponent's turn as the shared data carries it, in his board's orientation.
    using Turn = std::vector<rules::TurnStep>;

    explicit CasualNetService(PlayNetService& net) : net_(net) {}

    void Start() override;

    bool IsGameRunning() const { return GameRunning; }
    bool IsReplaying() const { return replaying_; }

    // Raised with the side that left or timed out.
    engine::Event<rules::Players> OnPlayerLeft;

  private:
    session::GameMode* Mode() const;
    void MatchStateChanged(MatchStates state);
    void StartLocalGame();
    void PlayerSwitched(rules::Players newPlayer);
    void DataChanged(const SharedData& data);
    // The turn in the data when it is the opponent's and not yet replayed.
    std::optional<Turn> PendingTurn(const SharedData& data);
    void HonourLeaver(const std::string& leaver);
    void GameWon(rules::Players winner);
    bool LocalGameDecided() const;
    void CloseMatch();
    // The boards disagree: the match ends as the local player's loss, with the leave sent.
    void FailMatch();
    engine::Routine Replay(Turn turn, uint64_t match);
    enum class Step { Continues, TurnDone, Refused };
    // One step of the replay; Refused (logged) when the boards disagree.
    Step ReplayStep(const Turn& turn, std::size_t stage);
    engine::Routine EndWhenUndecided(uint64_t match);
    void SendLeave(bool gameEnded);

    PlayNetService& net_;
    bool ActivePlayer = false;
    bool GameRunning = false;
    std::size_t MultiCaptureLength = 0;
    std::size_t MultiCaptureStage = 0;
    engine::RoutineHandle Executor;
    bool replaying_ = false;
    // Counts local online games: a replay or a check of an earlier one stops at the next.
    uint64_t match_ = 0;
    // The time the last replayed turn was written, so that later data does not replay it again.
    std::string replayedAt_;
    // A "Leaver" seen while a replay ran: honoured once the turn is on the board.
    std::optional<std::string> leaver_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace online
