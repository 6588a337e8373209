// The local side's taps: selection, moves and the highlights the board view is asked for.
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "session/BoardObjects.h"
#include "session/GameMode.h"

namespace session {
namespace {

using rules::Players;

}  // namespace

// Handles one tap in two stages. Without a selection the tap goes to SelectToken; with one, a
// token changes or drops the selection, a free square tries the move, and anything else is
// ignored. HandleDragStart and HandleDrop send their work through here too, so drags follow the
// same rules as taps.
void GameMode::HandleInput(engine::SceneObject& target) {
    if (!GameInstance || RunningAnimationTime > 0.0f || MultiplayerInputBlock)
        return;
    // In PvC the computer plays Player1, so taps during its turn are dropped.
    if (GameModeSetting == GameModes::PvC && GameInstance->GetActivePlayer() == Players::Player1)
        return;
    Token* tappedToken = target.GetComponent<Token>();
    TokenSlot* tappedSlot = target.GetComponent<TokenSlot>();

    if (const auto selection = GameInstance->GetSelection()) {
        const rules::Coords S = selection->Position();
        // A tap on an occupied square counts as a tap on the token standing there.
        Token* deselected = tappedToken;
        if (!deselected && tappedSlot && !tappedSlot->IsEmpty())
            deselected = tappedSlot->TokenRef.Get();
        if (deselected) {
            deSelectToken.Raise(*deselected);
            // With another token tapped, control runs on to SelectToken at the end, so one tap
            // both drops the old selection and tries the new one.
            GameInstance->ResetSelection();
            // A second tap on the selected token only drops the selection.
            if (deselected->Position() == S)
                return;
        } else if (tappedSlot) {
            // Read before the action, since the action can hand the turn over; comparing
            // afterwards shows whether it did.
            const Players mover = GameInstance->GetActivePlayer();
            TokenSlot* slot = DoBoardAction(*tappedSlot);
            if (!slot)
                return;
            const rules::Coords T = slot->Position();
            const bool turnPassed = GameInstance->GetActivePlayer() != mover;
            if (IsMultiplayer) {
                // The order of the conditions matters: SendAction runs for each step, also in the
                // middle of a turn, and turnPassed is tested after it so that only the last step
                // subscribes to the answer.
                const bool ownWinSent = GameInstance->GetWinner() != rules::GameEnd::Running &&
                                        GameInstance->IsOwnWinAction();
                // One answer comes per turn, when its last step goes out.
                if (!ownWinSent &&
                    services_.match->SendAction(T.ToString(), S.ToString(), turnPassed) &&
                    turnPassed)
                    actionSubmitted_ = services_.match->OnActionSubmitted().Subscribe(
                        [this](bool result) { ActionDone(result); });
            } else if (GameModeSetting == GameModes::PvC &&
                       GameInstance->GetWinner() == rules::GameEnd::Running && computer.GameBot) {
                // Keeps the bot's search tree in step with the board: a move from (3, 6) to (4, 5)
                // is passed as 3, 6, 4, 5.
                computer.GameBot->MoveTreeForward(S.X, S.Y, T.X, T.Y);
            }
            Token* moved = slot->TokenRef.Get();
            if (moved)
                moveToken.Raise(*moved);
            HasHighlight = false;
            const bool sameSide = GameModeSetting == GameModes::PvC
                                      ? GameInstance->GetActivePlayer() == Players::Player2
                                      : GameInstance->GetActivePlayer() == lastActivePlayer;
            // The same side still to move with a selection kept means the turn goes on. The next
            // targets are shown, and the switch, the promotion check and the save wait for the
            // last step.
            if (sameSide && GameInstance->HasSelection()) {
                if (moved)
                    HighlightNextPossibleMoveTargets(*moved);
                return;
            }
            // The save comes last, after the switch and the promotion check have run.
            SwitchPlayer();
            CheckForPromotion(T.X, T.Y);
            SaveGameState();
            return;
        } else {
            return;
        }
    }
    SelectToken(target);
}

// Applies the same gates as HandleInput without changing anything, then asks the rules whether
// this token may be selected now.
bool GameMode::CanPickUp(const Token& token) const {
    if (!GameInstance || RunningAnimationTime > 0.0f || MultiplayerInputBlock)
        return false;
    const Players active = GameInstance->GetActivePlayer();
    if (token.Owner != active || (GameModeSetting == GameModes::PvC && active == Players::Player1))
        return false;
    for (const rules::TokenInfo& info : GameInstance->GetTokensValidForSelection())
        if (info.X == token.PosX && info.Y == token.PosY)
            return true;
    return false;
}

// Answers for the selected token only: the square must be free, the token must still pass
// CanPickUp, and the rules must list the square among its next targets.
bool GameMode::IsMoveTarget(const TokenSlot& square) const {
    const auto selection = GameInstance ? GameInstance->GetSelection() : std::nullopt;
    if (!selection || !square.IsEmpty())
        return false;
    const Token* token = TryToGetTokenComponentOnPosition(selection->PosX, selection->PosY);
    if (!token || !CanPickUp(*token))
        return false;
    for (const rules::TokenInfo& info :
         GameInstance->GetTargetsValidForNextMove(token->ToBoardToken()))
        if (info.X == square.PosX && info.Y == square.PosY)
            return true;
    return false;
}

// Starts a drag by way of a normal tap. The tap is skipped when the token is already selected,
// because a second tap would drop the selection.
void GameMode::HandleDragStart(Token& token) {
    if (!CanPickUp(token))
        return;
    const auto selection = GameInstance->GetSelection();
    if (!selection || selection->Position() != token.Position())
        HandleInput(token.Object());
    // Read again because the tap may have been refused; the token follows the pointer only if it
    // is now the selected one.
    const auto now = GameInstance ? GameInstance->GetSelection() : std::nullopt;
    if (now && now->Position() == token.Position())
        token.Follow();
}

// Turns a drop into a tap on the square below it. The dropped token must be the selected one,
// otherwise the tap would move a different token.
void GameMode::HandleDrop(Token& token, engine::Vec2 at) {
    const auto selection = GameInstance ? GameInstance->GetSelection() : std::nullopt;
    if (!selection || selection->Position() != token.Position())
        return;
    engine::SceneObject* hit =
        engine::Runtime::Current().GetInput().HitTest(engine::Runtime::Current().Scenes(), at);
    TokenSlot* slot = hit ? hit->GetComponent<TokenSlot>() : nullptr;
    // Let go anywhere but on a free square: the token stays where it was, still selected.
    if (slot && slot->IsEmpty())
        HandleInput(*hit);
}

// Accepts a token or the square it stands on, and raises selectToken only once the rules have
// accepted the selection.
void GameMode::SelectToken(engine::SceneObject& targetObject) {
    Token* token = targetObject.GetComponent<Token>();
    if (!token)
        if (TokenSlot* slot = targetObject.GetComponent<TokenSlot>())
            token = slot->TokenRef.Get();
    // DoSelect stands last because it acts on the game; the earlier tests make sure there is a
    // token and a game, and that the token is not the computer's.
    const bool refused = !token || !GameInstance ||
                         (GameModeSetting == GameModes::PvC && token->Owner == Players::Player1) ||
                         !GameInstance->DoSelect(token->ToBoardToken());
    if (refused) {
        services_.board->ShowEmptySelection(&targetObject);
        return;
    }
    selectToken.Raise(*token);
}

// Lets the rules make the move first and then brings the board objects into line. Null means that
// there was no selection, the rules refused, or no token object was found at the start square.
TokenSlot* GameMode::DoBoardAction(TokenSlot& tokenSlot) {
    const auto selection = GameInstance ? GameInstance->GetSelection() : std::nullopt;
    if (!selection)
        return nullptr;
    const rules::Coords S = selection->Position();
    const auto moved = GameInstance->DoAction(tokenSlot.PosX, tokenSlot.PosY);
    if (!moved) {
        services_.board->ShowEmptySelection(&tokenSlot.Object());
        return nullptr;
    }
    // The token object is still on the old square at this point, so it is looked up by the start
    // position saved before DoAction.
    Token* token = TryToGetTokenComponentOnPosition(S.X, S.Y);
    if (!token)
        return nullptr;
    TokenSlot* slot = MoveTokenObjectToNewTokenSlot(*token, moved->PosX, moved->PosY);
    // Rank and owner are taken from the rules' answer, so the token object shows what the game
    // holds after the move.
    token->State = moved->Rank;
    token->Owner = moved->Owner;
    return slot;
}

// Marks the tokens the active player may choose, leaving out the one already selected. When a
// capture is mandatory, the capture squares of those tokens are marked as well.
void GameMode::HighlightsForActivePlayer() {
    if (!GameInstance)
        return;
    const auto selection = GameInstance->GetSelection();
    std::vector<engine::SceneObject*> selectable;
    std::vector<Token*> tokens;
    for (const rules::TokenInfo& info : GameInstance->GetTokensValidForSelection()) {
        if (selection && selection->PosX == info.X && selection->PosY == info.Y)
            continue;
        if (Token* token = TryToGetTokenComponentOnPosition(info.X, info.Y)) {
            selectable.push_back(&token->Object());
            tokens.push_back(token);
        }
    }
    services_.board->HighlightTokensValidForSelection(selectable, selection.has_value());
    if (GameInstance->HasMandatoryCapture())
        for (Token* token : tokens)
            HighlightNextPossibleCaptureTargets(*token);
}

// Marks only the capturing targets of one token; a target without a square object is skipped.
void GameMode::HighlightNextPossibleCaptureTargets(Token& token) {
    if (!GameInstance)
        return;
    for (const rules::TokenInfo& info :
         GameInstance->GetTargetsValidForNextMove(token.ToBoardToken()))
        if (info.isCaptureToken)
            if (TokenSlot* slot = TryToGetTokenSlotComponentOnPosition(info.X, info.Y))
                services_.board->HighlightNextPossibleMovesTargetCapture(&slot->Object(),
                                                                         info.isMultiCapture);
}

void GameMode::HighlightNextPossibleMoveTargets(Token& token) {
    if (!GameInstance) {
        engine::Log::Error("No Game instance - cant highlight anything");
        return;
    }
    for (const rules::TokenInfo& info :
         GameInstance->GetTargetsValidForNextMove(token.ToBoardToken())) {
        // One target of a multiple capture is enough to set the flag, and this loop does not clear
        // it again.
        if (info.isMultiCapture)
            isMulticapture = true;
        TokenSlot* slot = TryToGetTokenSlotComponentOnPosition(info.X, info.Y);
        engine::SceneObject* target = slot ? &slot->Object() : nullptr;
        // The last step is tested before the capture, so a target that is both gets the highlight
        // for the last step.
        if (info.isLast)
            services_.board->HighlightNextPossibleMovesTargetLast(target, info.isMultiCapture);
        else if (info.isCaptureToken)
            services_.board->HighlightNextPossibleMovesTargetCapture(target, info.isMultiCapture);
        else
            services_.board->HighlightNextPossibleMovesTarget(target, info.isMultiCapture);
    }
}

// HasHighlight decides whether the view is called at all. HandleInput clears the flag after a
// move, so a call after that does nothing until it is set again.
void GameMode::HideSelectableTokens() {
    if (!HasHighlight)
        return;
    services_.board->UnHighlightTokensValidForSelection();
    HasHighlight = false;
}

}  // namespace session
