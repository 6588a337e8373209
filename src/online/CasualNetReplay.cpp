// The replay of the opponent's turns, step by step, through the rules engine and the board.
#include "engine/Log.h"
#include "online/CasualNetService.h"
#include "rules/Checkers.h"
#include "session/GameMode.h"
#include "session/Token.h"

namespace online {
namespace {

using rules::Players;

// The sender's square as the local board has it.
rules::Coords Local(rules::Coords sent) {
    const rules::Coords local = rules::Mirror(sent);
    engine::Log::Info(sent.ToString() + " => " + local.ToString());
    return local;
}

}  // namespace

// Runs as a coroutine across many frames. The turn is taken by value, so the routine owns its copy
// while suspended, and match is the number that match_ must still have for the replay to go on.
engine::Routine CasualNetService::Replay(Turn turn, uint64_t match) {
    session::GameMode* mode = Mode();
    const auto gone = [this, match] { return match != match_; };
    // This and the next two conditions also hold once match_ has changed, so a wait cannot hang on
    // an abandoned match; gone() is then checked before the game is touched.
    const auto hasGame = [this, match, mode] { return match != match_ || mode->GameInstance; };
    const auto still = [this, match, mode] {
        return match != match_ || mode->RunningAnimationTime <= 0.0f;
    };
    const auto opponentToMove = [this, match, mode] {
        return match != match_ || !mode->GameInstance ||
               mode->GameInstance->GetActivePlayer() == Players::Player1;
    };
    co_await engine::WaitUntil{hasGame};
    co_await engine::WaitUntil{still};
    if (ActivePlayer)
        co_await engine::WaitUntil{opponentToMove};
    for (std::size_t stage = 0; stage < turn.size(); ++stage) {
        if (gone())
            co_return;
        // The game can disappear during a wait, and ReplayStep dereferences it unchecked.
        if (!mode->GameInstance) {
            engine::Log::Error("Match already closed");
            co_return;
        }
        MultiCaptureStage = stage;
        const Step step = ReplayStep(turn, stage);
        if (step == Step::Refused) {
            FailMatch();
            co_return;
        }
        // After the last step the loop ends without waiting for its animation.
        if (step == Step::TurnDone || gone())
            break;
        co_await engine::WaitUntil{still};
    }
    // A replay from an earlier match must not reset the state below, which by now belongs to a
    // newer one.
    if (gone())
        co_return;
    replaying_ = false;
    Executor = {};
    if (leaver_) {
        // Copied first, because the reset destroys the string.
        const std::string leaver = *leaver_;
        leaver_.reset();
        HonourLeaver(leaver);
    }
}

CasualNetService::Step CasualNetService::ReplayStep(const Turn& turn, std::size_t stage) {
    session::GameMode& mode = *Mode();
    rules::Checkers& game = *mode.GameInstance;
    const rules::Coords source = Local(turn[stage].from);
    const rules::Coords target = Local(turn[stage].to);
    // With a piece already selected, the step must start from its square; otherwise the source has
    // to be selectable. Failing either refuses the step.
    const auto selection = game.GetSelection();
    // A multiple capture goes on from where its last step landed.
    if (selection ? selection->Position() != source : !game.DoSelect(source)) {
        engine::Log::Error("Failed to select target");
        return Step::Refused;
    }
    engine::Log::Info("Select target " + source.ToString());
    session::Token* token = mode.TryToGetTokenComponentOnPosition(source.X, source.Y);
    if (token)
        mode.InvokeSelectToken(*token);
    // Kept from before the move, so that a changed rank afterwards reveals a promotion.
    const rules::Promotions rank = game.GetSelection()->Rank;
    const auto moved = game.DoAction(target.X, target.Y);
    if (!moved) {
        engine::Log::Error("Failed to do action");
        return Step::Refused;
    }
    engine::Log::Info("Move target " + target.ToString());
    if (token) {
        mode.MoveTokenObjectToNewTokenSlot(*token, target.X, target.Y);
        mode.InvokeMoveToken(*token);
        if (moved->Rank != rank) {
            token->State = moved->Rank;
            mode.CheckForPromotion(target.X, target.Y);
        }
    }
    // The opponent's turn goes on while a piece stays selected and Player1 is still to move.
    const bool continues = game.HasSelection() && game.GetActivePlayer() == Players::Player1;
    const bool last = stage + 1 == turn.size();
    // The rules and the received data must agree on where the turn ends: of three steps, the first
    // two must continue and the third must not.
    if (continues == last) {
        engine::Log::Error(continues ? "Turn data ends in the middle of a capture - desync"
                                     : "Turn data goes on after the turn ended - desync");
        return Step::Refused;
    }
    if (!continues) {
        mode.PlayerChanged = true;
        mode.SwitchPlayer();
    }
    engine::Log::Info("Other Player Action completed");
    return continues ? Step::Continues : Step::TurnDone;
}

}  // namespace online
