// The saved game: writing the running local match, reading it at start-up, resuming it.
#include <algorithm>
#include <chrono>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "session/BoardObjects.h"
#include "session/GameMode.h"
#include "session/SaveGameFile.h"

namespace session {

using rules::Players;

// Has to be called before a game is read or written, since both use the file path derived here.
void GameMode::SetPersistentDataPath(std::filesystem::path path) {
    persistentDataPath_ = std::move(path);
    saved.path = persistentDataPath_ / SAVE_GAME_FILE;
}

// Keeps a running local match so that it can be continued. Without a match, after its end, or
// against an online opponent or timeout bot it returns without touching an earlier save.
void GameMode::SaveGameState() {
    if (!GameInstance || winner != rules::GameEnd::Running || IsMultiplayer || IsTimeoutBot ||
        matchEnd.gameEnded)
        return;
    SaveStore store;
    // A selection is stored only if there is one, as a clone of its own. LoadGameState uses its
    // presence to resume a capture in progress.
    if (const auto selection = GameInstance->GetSelection())
        store.Selection = selection->clone();
    store.ActivePlayer = GameInstance->GetActivePlayer();
    store.TokenList = GameInstance->GetTokenList();
    store.Color = GetColorSelection();
    store.ActiveMode = GameModeSetting;
    store.Difficulty = AIDifficulty;
    // The copy in memory is set whether or not the file can be written, so the match can still be
    // continued during this run after a failed write.
    saved.LastGame = store;
    if (WriteSaveGame(saved.path, store))
        engine::Log::Info("[GameMode] Game saved.");
}

// True while the local player is to move in an undecided single-player match and no computer
// action is running; a change of position then would pull the board away from under the search.
bool GameMode::CanHelpPlayer() const {
    return IsSinglePlayer() && GameInstance && winner == rules::GameEnd::Running &&
           !matchEnd.gameEnded && !computer.RunningAIAction &&
           GameInstance->GetActivePlayer() == Players::Player2;
}

// Goes back by turning the recorded position into a saved game and loading the Game state again,
// so tokens, counters and highlights are rebuilt by the same path as a continued match. If the
// recorder has no earlier position, nothing changes.
void GameMode::ActionTakeBack() {
    if (!CanHelpPlayer())
        return;
    const auto position = recorder_.TakeBack(Players::Player2, GameInstance->GetBoard());
    if (!position)
        return;
    // The match comes back as a continued saved game of that position.
    SaveStore store;
    store.ActivePlayer = position->toMove;
    store.Color = GetColorSelection();
    store.ActiveMode = GameModeSetting;
    store.Difficulty = AIDifficulty;
    // Squares are numbered 1 to 8 in both directions, not from 0. Empty squares give no token and
    // are skipped, so the list holds just the pieces standing in that position.
    for (int32_t x = 1; x <= 8; ++x)
        for (int32_t y = 1; y <= 8; ++y)
            if (const auto token = position->board.At(x, y))
                store.TokenList.push_back(*token);
    saved.LastGame = store;
    // gameLoaded makes LoadGameState accept the position, and takenBack_ makes
    // InitiateNewGameInstance save it again after the resumed save has been deleted. No selection
    // is stored, so the turn begins afresh.
    saved.gameLoaded = true;
    takenBack_ = true;
    engine::Log::Info("[GameMode] Turn taken back");
    if (GameControl)
        GameControl->LoadState(States::Game);
}

void GameMode::LoadGameFromFile() {
    // An unreadable file is reported and kept aside by the reader; the game starts without it.
    saved.LastGame = ReadSaveGame(saved.path);
}

// Rebuilds the match from the save and returns true, or returns false with nothing changed when no
// save is held or continuing was not requested. It covers colour, mode, difficulty, tokens and
// rules; the caller does the remaining set-up.
bool GameMode::LoadGameState() {
    if (!saved.LastGame || !saved.gameLoaded)
        return false;
    const SaveStore store = *saved.LastGame;
    // Set before the tokens are prepared, because marking a king reads the current colour
    // selection.
    settings::Storage::SetColorSelectionCurrent(store.Color);
    GameModeSetting = store.ActiveMode;
    const settings::Storage& storage = settings::Storage::Instance();
    // A foreign value must not become a search deeper than the hardest level.
    AIDifficulty = std::clamp(store.Difficulty, storage.DifficultyEasy(),
                              std::max(storage.DifficultyEasy(), storage.DifficultyHard()));
    // PrepareLoadedTokenList appends to this list, so handles from an earlier match have to go
    // first.
    kings.clear();
    PrepareLoadedTokenList(store.TokenList);
    ApplyTokenColors(store.Color);

    rules::Board board;
    int32_t player1 = 0;
    int32_t player2 = 0;
    // Fills the rules board from the same list as the scene tokens and counts the pieces of both
    // sides for the capture counters below.
    for (const rules::TokenData& token : store.TokenList) {
        board.Set(token);
        (token.Owner == Players::Player1 ? player1 : player2) += 1;
    }
    // A stored selection means a capture was under way, so the rules continue from that token.
    // Otherwise the side to move starts its turn normally.
    if (store.Selection)
        GameInstance = std::make_unique<rules::Checkers>(rules::Checkers::ResumeCapture(
            store.ActivePlayer, board, *store.Selection, rules::probe::Limits::Active()));
    else
        GameInstance =
            std::make_unique<rules::Checkers>(store.ActivePlayer, board, false, std::nullopt);

    // The counters start from what is missing on the board; the clock from now.
    persistentTally.TokenCaptureCountPlayerBlack =
        std::clamp(maxTokenCount - player1, 0, maxTokenCount);
    // With a maxTokenCount of 12 and 9 tokens left for Player2, this counter starts at 3. The
    // clamp keeps it at 0 if the save lists more tokens than the maximum.
    persistentTally.TokenCaptureCountPlayerWhite =
        std::clamp(maxTokenCount - player2, 0, maxTokenCount);
    tally.TokenCaptureCountPlayerBlack = persistentTally.TokenCaptureCountPlayerBlack;
    tally.TokenCaptureCountPlayerWhite = persistentTally.TokenCaptureCountPlayerWhite;
    matchEnd.persistentWinner = rules::GameEnd::Running;
    matchEnd.startTime = std::chrono::system_clock::now();
    // The request has been served; leaving it set would let a later start resume a save that was
    // not asked for.
    saved.gameLoaded = false;
    engine::Log::Info("[GameMode] Game loaded.");
    return true;
}

// Reuses the tokens already in the scene instead of creating new ones. Saved entries take the next
// free token of their side in list order, so a token may stand for a different piece than before.
// Tokens left over are removed, and the slots are then linked to the rest.
std::vector<TokenSlot*> GameMode::PrepareLoadedTokenList(
    const std::vector<rules::TokenData>& DataList) {
    std::vector<Token*> player1;
    std::vector<Token*> others;
    for (Token* token : AllTokens())
        (token->Owner == Players::Player1 ? player1 : others).push_back(token);
    std::vector<Token*> used;
    // Separate positions for the two sides, so that the order in which owners alternate in the
    // save does not matter.
    std::size_t next1 = 0;
    std::size_t nextOther = 0;
    for (const rules::TokenData& saved : DataList) {
        std::vector<Token*>& side = saved.Owner == Players::Player1 ? player1 : others;
        std::size_t& next = saved.Owner == Players::Player1 ? next1 : nextOther;
        // No token of this side is left, so the entry is reported and gets no piece in the scene.
        if (next >= side.size()) {
            engine::Log::Error("[GameMode] Saved game holds more tokens than the board: " +
                               saved.Position().ToString());
            continue;
        }
        Token* token = side[next++];
        // Rank and coordinates are set before the linking below, which finds the square by
        // coordinates and asks IsKing for the mark.
        token->State = saved.Rank;
        token->PosX = saved.PosX;
        token->PosY = saved.PosY;
        used.push_back(token);
    }
    // Captured in the saved match: out of every lookup at once, gone at the end of the frame.
    for (auto* list : {&player1, &others})
        for (Token* token : *list)
            if (std::find(used.begin(), used.end(), token) == used.end()) {
                token->Slot.Reset();
                token->Object().SetActive(false);
                engine::Destroy(token->Object());
            }
    std::vector<TokenSlot*> slots = AllTokenSlots();
    for (TokenSlot* slot : slots) {
        // Emptied first, so a square that has no token in the save does not keep a link from the
        // starting position.
        slot->TokenRef.Reset();
        for (Token* token : used) {
            if (token->PosX != slot->PosX || token->PosY != slot->PosY)
                continue;
            PlaceToken(*token, *slot);
            token->Object().SetPosition(slot->Object().Position());
            if (token->IsKing()) {
                services_.board->HighlightTokenAsKing(&token->Object(), token->Owner,
                                                      GetColorSelection());
                // Collected as handles, so a king destroyed later does not leave a dangling
                // pointer in the list.
                kings.push_back(token->Handle<Token>());
            }
            // A square takes one token: the first match in the order of the save ends the search.
            break;
        }
    }
    return slots;
}

}  // namespace session
