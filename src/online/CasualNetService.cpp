/*
 * Couples the online match to the local board through events: match states start or close the
 * local game, data changes bring the opponent's turn or a leave, and the rules engine reports
 * winners and player switches. Player2 is the local player throughout, Player1 the opponent.
 * GameRunning gates the handlers; CloseMatch lowers it and drops the replay, so later events of an
 * ended match are ignored. match_ numbers the local games, which lets a routine that resumes later
 * see whether its own game is still the current one. Where a leave is sent, that happens before
 * CloseMatch.
 */
#include "online/CasualNetService.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/UiEvents.h"
#include "rules/Checkers.h"
#include "session/GameMode.h"
#include "session/Token.h"

namespace online {
namespace {

using rules::GameEnd;
using rules::Players;

constexpr const char* kNoConnection = "NoConnection";

}  // namespace

session::GameMode* CasualNetService::Mode() const {
    return session::GameMode::Instance();
}

void CasualNetService::Start() {
    auto& subs = subscriptions_;
    subs.push_back(
        net_.OnMatchStateChanged.Subscribe([this](MatchStates s) { MatchStateChanged(s); }));
    subs.push_back(
        net_.OnMatchDataChanged.Subscribe([this](const SharedData& d) { DataChanged(d); }));
    subs.push_back(rules::Checkers::GameWinner.Subscribe([this](Players p) { GameWon(p); }));
    subs.push_back(
        rules::Checkers::OnPlayerSwitch.Subscribe([this](Players p) { PlayerSwitched(p); }));
    subs.push_back(
        net_.OnEnemyKnown.Subscribe([this](const std::string& id, const std::string& name) {
            // Only the popup needs a game mode; the loading event goes out without one too.
            if (session::GameMode* mode = Mode())
                mode->Services().matchPopups->InitEnemy(id, name);
            engine::Runtime::Current().GetUiEvents().Send("MatchLoading");
        }));
    subs.push_back(net_.OnFriendMatchTimeout.Subscribe([this] {
        if (session::GameMode* mode = Mode())
            mode->Services().matchPopups->HideMatchmaking();
    }));
}

void CasualNetService::MatchStateChanged(MatchStates state) {
    if (state == MatchStates::Failed || state == MatchStates::Leaved) {
        if (!GameRunning)
            return;
        // CloseMatch leaves match_ untouched, so the number passed on below still names the game
        // that was just closed.
        CloseMatch();
        // The service closed under a match still in play: it ends here instead of hanging.
        StartRoutine(EndWhenUndecided(match_));
        return;
    }
    // A second Running during a game is ignored here, so it cannot restart the board in mid-play.
    if (GameRunning) {
        if (state == MatchStates::None)
            GameRunning = false;
        return;
    }
    if (state == MatchStates::Running)
        StartLocalGame();
}

void CasualNetService::StartLocalGame() {
    session::GameMode* mode = Mode();
    if (!mode)
        return;
    engine::Log::Info("Start Multiplayer-Game");
    GameRunning = true;
    // The new number comes first of the resets: a check still waiting with the previous number,
    // say 3, now finds 4 and gives up.
    ++match_;
    replayedAt_.clear();
    leaver_.reset();
    MultiCaptureLength = 0;
    MultiCaptureStage = 0;
    std::string starter;
    // GetDataValue throws when the record or the match is missing. The error is logged and the
    // game still starts, with starter left empty.
    try {
        starter = net_.GetDataValue("StartPlayer");
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[CasualNetService] No start player: ") + e.what());
    }
    ActivePlayer = starter == net_.OwnPlayFabId();
    // ActivePlayer is true when the local player opens, which on this board means Player2. The
    // side must be set before ActionStartNewGame.
    mode->SetNextStartPlayer(ActivePlayer ? Players::Player2 : Players::Player1);
    mode->ActionStartNewGame();
}

void CasualNetService::PlayerSwitched(Players newPlayer) {
    if (!GameRunning)
        return;
    const bool local = newPlayer == Players::Player2;
    // A switch event that names the side already on turn keeps the capture stage; only a real
    // change of side sets it back to 0.
    if (ActivePlayer != local) {
        MultiCaptureStage = 0;
        ActivePlayer = local;
    }
}

void CasualNetService::DataChanged(const SharedData& data) {
    if (!GameRunning)
        return;
    if (auto turn = PendingTurn(data)) {
        engine::Log::Info("New data received");
        // The size is read before the turn is moved into the routine below.
        MultiCaptureLength = turn->size();
        // While this is set, PendingTurn takes no further turn and a leave in the same data waits
        // in leaver_.
        replaying_ = true;
        Executor = StartRoutine(Replay(std::move(*turn), match_));
    }
    // GameRunning is tested again because PendingTurn closes the match when the turn is malformed.
    const auto leaver = data.find("Leaver");
    if (leaver == data.end() || !GameRunning)
        return;
    // The opponent's last turn goes on the board before the leave decides anything.
    if (replaying_)
        leaver_ = leaver->second.Value;
    else
        HonourLeaver(leaver->second.Value);
}

std::optional<CasualNetService::Turn> CasualNetService::PendingTurn(const SharedData& data) {
    const auto active = data.find("ActivePlayer");
    const auto source = data.find("Source");
    const auto target = data.find("Target");
    if (active == data.end() || source == data.end() || target == data.end())
        return std::nullopt;
    // The echo of the own turn, the start of the match, or a turn already on the board.
    if (active->second.Value == net_.OwnPlayFabId() || source->second.Value == rules::kNoMove ||
        target->second.Value == rules::kNoMove || replaying_)
        return std::nullopt;
    // The first turn of a game has no earlier stamp to compare with and passes. Afterwards only a
    // Source record written later counts, so a poll that repeats the same turn is dropped.
    if (!replayedAt_.empty() && !WrittenAfter(source->second, {{}, replayedAt_}))
        return std::nullopt;
    replayedAt_ = source->second.LastUpdated;
    auto turn = rules::ParseTurn(source->second.Value, target->second.Value);
    if (!turn) {
        engine::Log::Error("Malformed turn in the match data: Source \"" + source->second.Value +
                           "\", Target \"" + target->second.Value + "\" - desync");
        // The empty turn is still returned after this, so the caller starts no replay.
        FailMatch();
    }
    return turn;
}

void CasualNetService::HonourLeaver(const std::string& leaver) {
    session::GameMode* mode = Mode();
    if (!GameRunning || !mode)
        return;
    // A decided game keeps its result: a loser is never told that he won.
    if (LocalGameDecided()) {
        CloseMatch();
        return;
    }
    // The leaver can be this player, when a time-out was claimed against him; the opponent then
    // wins.
    if (leaver == net_.OwnPlayFabId()) {
        engine::Log::Info("You timed out");
        OnPlayerLeft.Raise(Players::Player2);
        mode->winner = GameEnd::Player1Wins;
    } else {
        engine::Log::Info("Other player left -> you win");
        OnPlayerLeft.Raise(Players::Player1);
        mode->winner = GameEnd::Player2Wins;
    }
    SendLeave(false);
    CloseMatch();
}

void CasualNetService::GameWon(Players winner) {
    session::GameMode* mode = Mode();
    if (!GameRunning || !mode)
        return;
    // The local player's winning step: the rules engine sent it and the leave with it, and the
    // match controller reads the result from the rules engine.
    if (mode->GameInstance && mode->GameInstance->IsOwnWinAction()) {
        CloseMatch();
        return;
    }
    // Any value other than the two players counts as a draw.
    mode->winner = winner == Players::Player1   ? GameEnd::Player1Wins
                   : winner == Players::Player2 ? GameEnd::Player2Wins
                                                : GameEnd::Draw;
    // True marks a game played to its end, in contrast to the leaves sent with false.
    SendLeave(true);
    CloseMatch();
}

bool CasualNetService::LocalGameDecided() const {
    const session::GameMode* mode = Mode();
    // Without a mode, a multiplayer game or a game instance the answer is true as well, so callers
    // leave the result alone when there is nothing to decide.
    return !mode || !mode->IsMultiplayer || !mode->GameInstance ||
           mode->winner != GameEnd::Running || mode->GameInstance->GetWinner() != GameEnd::Running;
}

void CasualNetService::CloseMatch() {
    engine::Log::Info("Match closed");
    MultiCaptureLength = 0;
    MultiCaptureStage = 0;
    GameRunning = false;
    // A replay belongs to its match; it never runs on into the next one.
    Executor.Stop();
    replaying_ = false;
    leaver_.reset();
    ActivePlayer = false;
}

void CasualNetService::FailMatch() {
    session::GameMode* mode = Mode();
    // A game already decided skips the popup, the leave and the loss, but is closed all the same.
    if (GameRunning && mode && !LocalGameDecided()) {
        mode->Services().matchPopups->ShowPopup(kNoConnection);
        SendLeave(false);
        mode->matchEnd.LastLeaver = Players::Player2;
        mode->matchEnd.IsLeaver = true;
        mode->winner = GameEnd::Player1Wins;
    }
    CloseMatch();
}

engine::Routine CasualNetService::EndWhenUndecided(uint64_t match) {
    // One frame on, the step that may have decided the game is stored in the rules engine.
    co_await engine::NextFrame{};
    session::GameMode* mode = Mode();
    // During the frame a new game may have started or the last step may have decided this one;
    // either way the result is not touched. No leave is sent below, since the online match has
    // already closed.
    if (match != match_ || GameRunning || !mode || LocalGameDecided())
        co_return;
    engine::Log::Warning("[CasualNetService] The online match closed while the game ran");
    mode->Services().matchPopups->ShowPopup(kNoConnection);
    mode->matchEnd.LastLeaver = Players::Player2;
    mode->matchEnd.IsLeaver = true;
    mode->winner = GameEnd::Player1Wins;
}

void CasualNetService::SendLeave(bool gameEnded) {
    if (!net_.IsMatchActive())
        return;
    // PlayNetService throws when a leave is not possible. Catching it here lets the callers go on
    // to CloseMatch.
    try {
        net_.SendLeave(gameEnded);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[CasualNetService] ") + e.what());
    }
}

}  // namespace online
