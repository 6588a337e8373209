// Token objects following the rules engine: movement, captured tokens, crowning, turn change.
#include <algorithm>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "session/BoardObjects.h"
#include "session/GameMode.h"

namespace session {
namespace {

using rules::Players;
using settings::ColorSelectionTypes;

constexpr float kAnimationGap = 0.1f;

}  // namespace

Token* GameMode::TryToGetTokenComponentOnPosition(int32_t PosX, int32_t PosY) const {
    return FindToken(PosX, PosY);
}

TokenSlot* GameMode::TryToGetTokenSlotComponentOnPosition(int32_t PosX, int32_t PosY) const {
    TokenSlot* slot = FindTokenSlot(PosX, PosY);
    if (!slot)
        engine::Log::Error("Couldnt found tokenslot at " + std::to_string(PosX) + "/" +
                           std::to_string(PosY));
    return slot;
}

void GameMode::InvokeSelectToken(Token& token) {
    selectToken.Raise(token);
}

void GameMode::InvokeMoveToken(Token& token) {
    moveToken.Raise(token);
}

// path holds the starting square followed by the landing squares: a double capture 3/3 to 5/5 to
// 7/7 is stored as those three. When a step extends the path, from is not looked at, so the step
// must begin where the last one ended.
void GameMode::RecordStep(Players mover, rules::Coords from, rules::Coords to) {
    // A step of the other side, or the first after the turn passed, starts a new turn's path;
    // the further steps of a multiple capture extend it.
    if (mover != lastTurn.side || lastTurn.closed || lastTurn.path.empty())
        lastTurn = {mover, {from}, false};
    lastTurn.path.push_back(to);
}

// Records the step, puts the token on its new slot and shows the move. Without a slot it returns
// null before anything has changed, so no step is recorded for a token that stayed put.
TokenSlot* GameMode::MoveTokenObjectToNewTokenSlot(Token& token, int32_t PosX, int32_t PosY) {
    TokenSlot* slot = TryToGetTokenSlotComponentOnPosition(PosX, PosY);
    if (!slot)
        return nullptr;
    const int32_t fromX = token.PosX;
    const int32_t fromY = token.PosY;
    RecordStep(token.Owner, {fromX, fromY}, {PosX, PosY});
    PlaceToken(token, *slot);

    // The time accumulates over steps: with a tweeningDuration of 0.3, one step adds 0.4 and a
    // second adds another 0.4. SwitchPlayer uses the same sum as the delay before captured tokens
    // disappear.
    const auto animate = [&] {
        RunningAnimationTime += tweeningDuration + kAnimationGap;
        engine::TweenOptions options = engine::Eased(engine::Easing::OutCubic);
        options.name = "MoveToken";
        engine::Runtime::Current().GetTweens().Move(token.Object(), slot->Object().Position(),
                                                    RunningAnimationTime, options);
    };
    const int32_t dx = PosX - fromX;
    const int32_t dy = PosY - fromY;
    // A diagonal of two or more squares takes this branch whether or not a token turns out to lie
    // in between.
    if (std::abs(dx) >= 2 && std::abs(dx) == std::abs(dy)) {
        // Captures are always animated: the jump must be seen.
        animate();
        if (isMulticapture && lastActivePlayer == Players::Player2) {
            engine::SceneObject* square = &slot->Object();
            if (dx < 0 && dy < 0)
                services_.board->ShowMultiRewardFromBottomLeft(square);
            else if (dx < 0)
                services_.board->ShowMultiRewardFromTopLeft(square);
            else if (dy > 0)
                services_.board->ShowMultiRewardFromTopRight(square);
            else
                services_.board->ShowMultiRewardFromBottomRight(square);
        }
        const int32_t stepX = dx > 0 ? 1 : -1;
        const int32_t stepY = dy > 0 ? 1 : -1;
        // Walks the squares strictly between start and target: from 3/3 to 6/6 it tests 4/4 and
        // 5/5. The first other token found is shown cracking and ends the walk; its object stays
        // until RemoveCapturedTokens.
        for (int32_t i = 1; i < std::abs(dx); ++i) {
            const int32_t x = fromX + i * stepX;
            const int32_t y = fromY + i * stepY;
            if (!rules::Board::OnBoard(x, y)) {
                engine::Log::Error("Invalid target position");
                break;
            }
            if (Token* taken = FindToken(x, y); taken && taken != &token) {
                TokenSlot* square = FindTokenSlot(x, y);
                services_.board->ShowTokenCracking(square ? &square->Object() : nullptr);
                break;
            }
        }
    } else if (tokenAnimationActive) {
        animate();
    } else {
        token.Object().SetPosition(slot->Object().Position());
    }
    token.PosX = slot->PosX;
    token.PosY = slot->PosY;
    return slot;
}

// Can be called repeatedly: it returns early until the rules engine's active player differs from
// lastActivePlayer, and the last line stores the new one, so the work below is done once per
// change.
void GameMode::SwitchPlayer() {
    if (!GameInstance)
        return;
    const Players active = GameInstance->GetActivePlayer();
    if (active == lastActivePlayer)
        return;
    MultiplayerInputBlock = false;
    GameInstance->ResetSelection();
    PlayerChanged = true;
    if (!GameInstance->GetCleanList().empty()) {
        // Copied before the list is emptied, then moved into the routine, which can outlive this
        // call. Waiting for RunningAnimationTime keeps the captured tokens on the board while the
        // moves are shown.
        std::vector<int32_t> cleaned = GameInstance->GetCleanList();
        GameInstance->SetCleanList({});
        StartRoutine(RemoveCapturedTokens(std::move(cleaned), RunningAnimationTime));
    }
    ++tally.RoundsCountPlayer;
    persistentTally.RoundsCountPlayer = tally.RoundsCountPlayer;
    isMulticapture = false;
    lastActivePlayer = active;
}

engine::Routine GameMode::RemoveCapturedTokens(std::vector<int32_t> cleaned, float wait) {
    // The token objects are taken now: a new match on a reloaded board must not lose its own.
    std::vector<engine::Ref<Token>> taken;
    // The clean list packs a square into one number as x + 100 * y, so 3/4 is 403.
    for (Token* token : AllTokens())
        if (std::find(cleaned.begin(), cleaned.end(), token->PosX + 100 * token->PosY) !=
            cleaned.end())
            taken.push_back(token->Handle<Token>());
    co_await engine::WaitSeconds{wait};
    for (const engine::Ref<Token>& ref : taken) {
        // The token may be gone after the wait, for instance when the board was reloaded; the Ref
        // then yields null and nothing is counted for it.
        Token* token = ref.Get();
        if (!token)
            continue;
        captureToken.Raise(*token);
        const ColorSelectionTypes colour =
            token->IsWhite() ? ColorSelectionTypes::White : ColorSelectionTypes::Black;
        // The counters go by the owner of the lost token, not by its colour: a Player1 token
        // counts under Black even when IsWhite is true, and the colour to show is passed
        // separately.
        if (token->Owner == Players::Player1) {
            ++tally.TokenCaptureCountPlayerBlack;
            ++persistentTally.TokenCaptureCountPlayerBlack;
            services_.board->UpdateTokenCounter(Players::Player1,
                                                tally.TokenCaptureCountPlayerBlack, colour);
        } else {
            ++tally.TokenCaptureCountPlayerWhite;
            ++persistentTally.TokenCaptureCountPlayerWhite;
            services_.board->UpdateTokenCounter(Players::Player2,
                                                tally.TokenCaptureCountPlayerWhite, colour);
        }
        if (GameScreenView* screen = GameScreen())
            screen->SetCaptures(tally.TokenCaptureCountPlayerWhite,
                                tally.TokenCaptureCountPlayerBlack);
        // By now another token may stand on this slot, and its reference must not be cleared.
        if (TokenSlot* slot = token->Slot.Get(); slot && slot->TokenRef == token)
            slot->TokenRef.Reset();
        // Out of every lookup at once; the object itself goes at the end of the frame.
        token->Object().SetActive(false);
        engine::Destroy(token->Object());
    }
}

// kings remembers the tokens already highlighted, so calling this again for the same king does
// nothing.
void GameMode::CheckForPromotion(int32_t targetPosX, int32_t targetPosY) {
    Token* token = TryToGetTokenComponentOnPosition(targetPosX, targetPosY);
    if (!token || !token->IsKing())
        return;
    for (const engine::Ref<Token>& king : kings)
        if (king == token)
            return;
    services_.board->HighlightTokenAsKing(&token->Object(), token->Owner, GetColorSelection());
    kings.push_back(token->Handle<Token>());
}

// Shows the counts from persistentTally, not from the running match's tally. Player2's counter
// gets the selected colour and Player1's the opposite one.
void GameMode::ShowCaptureCounts() {
    const ColorSelectionTypes local = GetColorSelection();
    const ColorSelectionTypes other = local == ColorSelectionTypes::White
                                          ? ColorSelectionTypes::Black
                                          : ColorSelectionTypes::White;
    services_.board->UpdateTokenCounter(Players::Player1,
                                        persistentTally.TokenCaptureCountPlayerBlack, other);
    services_.board->UpdateTokenCounter(Players::Player2,
                                        persistentTally.TokenCaptureCountPlayerWhite, local);
    if (GameScreenView* screen = GameScreen())
        screen->SetCaptures(persistentTally.TokenCaptureCountPlayerWhite,
                            persistentTally.TokenCaptureCountPlayerBlack);
}

}  // namespace session
