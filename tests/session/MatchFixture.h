/*
 * Runs matches on the real board template while fakes stand in for the board view, the match
 * popups and the online service. The constructor prepares the assets, StartMatchSession hands the
 * fakes to the session and keeps raw pointers to them, and EnterMatch goes through the menu into a
 * match. A saved game has to be written before StartMatchSession, and Choose belongs before
 * EnterMatch. After that, tests tap squares and tokens by name and read the outcome from the
 * match, the fakes or the log.
 */
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "engine/widgets/Button.h"
#include "rules/RuleSet.h"
#include "session/BoardObjects.h"
#include "session/RoundTimer.h"
#include "session/SaveGameFile.h"
#include "settings/PlayerPrefKeys.h"

namespace session::test {

// Counts what the match asked of the board view, by operation.
class RecordingBoard : public BoardViewPort {
  public:
    // Keyed by method name, except that the four ShowMultiReward methods share the key "Trail".
    std::map<std::string, int> calls;
    // Looks the name up with find, so asking for an operation that never happened gives 0 and adds
    // no entry to the map.
    int Count(const std::string& name) const {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }

    void HighlightTokensValidForSelection(const std::vector<engine::SceneObject*>&, bool) override {
        ++calls["HighlightTokensValidForSelection"];
    }
    void UnHighlightTokensValidForSelection() override {
        ++calls["UnHighlightTokensValidForSelection"];
    }
    void HighlightSelectedToken(engine::SceneObject*) override {
        ++calls["HighlightSelectedToken"];
    }
    void UnHighlightSelectedTokens(engine::SceneObject*) override {
        ++calls["UnHighlightSelectedTokens"];
    }
    void HighlightNextPossibleMovesTarget(engine::SceneObject*, bool) override {
        ++calls["HighlightNextPossibleMovesTarget"];
    }
    void HighlightNextPossibleMovesTargetLast(engine::SceneObject*, bool) override {
        ++calls["HighlightNextPossibleMovesTargetLast"];
    }
    void HighlightNextPossibleMovesTargetCapture(engine::SceneObject*, bool) override {
        ++calls["HighlightNextPossibleMovesTargetCapture"];
    }
    void UnHighlightNextPossibleMovesTargets() override {
        ++calls["UnHighlightNextPossibleMovesTargets"];
    }
    void ShowEmptySelection(engine::SceneObject*) override { ++calls["ShowEmptySelection"]; }
    void ShowTokenCracking(engine::SceneObject*) override { ++calls["ShowTokenCracking"]; }
    void ShowTokenDestruction(engine::SceneObject*) override { ++calls["ShowTokenDestruction"]; }
    // One key for all four corners: a test can count trails without knowing which way the token
    // moved.
    void ShowMultiRewardFromTopLeft(engine::SceneObject*) override { ++calls["Trail"]; }
    void ShowMultiRewardFromTopRight(engine::SceneObject*) override { ++calls["Trail"]; }
    void ShowMultiRewardFromBottomLeft(engine::SceneObject*) override { ++calls["Trail"]; }
    void ShowMultiRewardFromBottomRight(engine::SceneObject*) override { ++calls["Trail"]; }
    void HighlightTokenAsKing(engine::SceneObject*, rules::Players,
                              settings::ColorSelectionTypes) override {
        ++calls["HighlightTokenAsKing"];
    }
    void UpdateTokenCounter(rules::Players, int, settings::ColorSelectionTypes) override {
        ++calls["UpdateTokenCounter"];
    }
    void UpdateInfoBubbles(bool, rules::Players, int) override { ++calls["UpdateInfoBubbles"]; }
    void ShowWinningTransition(float) override { ++calls["ShowWinningTransition"]; }
    void ShowDefeatTransition(float) override { ++calls["ShowDefeatTransition"]; }
    void ShowDrawTransition(float) override { ++calls["ShowDrawTransition"]; }
};

// The popups of a match: the leave warning is a real object with its confirm button.
class FakeMatchPopups : public MatchPopups {
  public:
    // The callback is stored and not called, so the offer stays open until the test calls
    // acceptDraw. A second offer replaces the first one's callback.
    bool ShowDrawPopup(int, std::function<void()> accept) override {
        ++drawOffers;
        acceptDraw = std::move(accept);
        return true;
    }
    engine::SceneObject* ShowLeaveWarning() override {
        // Lets a test play the case where no warning can be shown; the caller then gets null.
        if (!leaveWarningWorks)
            return nullptr;
        auto root = std::make_unique<engine::SceneObject>("LeaveWarning");
        // The persistent scene takes ownership, and the returned pointer only refers to the object
        // there. Each call adds another root.
        engine::SceneObject& popup = engine::Scenes().Persistent().AddRoot(std::move(root));
        // The names and the nesting form the path to the confirm button: Container_PopUpPanel,
        // Container_Buttons, Button_Confirm. A lookup by these names depends on all three.
        popup.CreateChild("Container_PopUpPanel")
            .CreateChild("Container_Buttons")
            .CreateChild("Button_Confirm")
            .AddComponent<engine::Button>();
        return &popup;
    }
    bool ShowPopup(const std::string& name) override {
        shown.push_back(name);
        return true;
    }
    // Matchmaking events go into the same list as popup names, so their common order can be
    // checked.
    void SetMatchmakingEvent(const std::string& event) override { shown.push_back(event); }
    void HideMatchmaking() override {}
    void InitEnemy(const std::string&, const std::string&) override {}

    int drawOffers = 0;
    std::function<void()> acceptDraw;
    bool leaveWarningWorks = true;
    std::vector<std::string> shown;
};

// An online match that is running, as the match service reports it.
class FakeOnlineMatch : public MatchService {
  public:
    bool HasActiveRequest() const override { return false; }
    void StartMatchmaking() override {}
    void StopMatchmaking() override {}
    void StartFriendMatch(const std::string&) override {}
    bool IsMatchActive() const override { return active; }
    bool IsFriendGame() const override { return false; }
    std::string EnemyPlayFabId() const override { return "ENEMY"; }
    engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() override { return changed; }
    std::string EnemyName() const override { return "Rival"; }
    bool LocalPlayerStarted() const override { return true; }
    bool SendAction(const std::string& t, const std::string& s, bool end) override {
        // Puts the second argument first and marks the end of a turn: SendAction("D4", "C3", true)
        // is kept as "C3>D4!". Returning true does not raise actionSubmitted; a test that needs
        // the confirmation raises it itself.
        actions.push_back(s + ">" + t + (end ? "!" : ""));
        return true;
    }
    void SendLeave(bool) override { ++leaves; }
    bool SendTimeout() override {
        ++timeouts;
        return true;
    }
    engine::Event<bool>& OnActionSubmitted() override { return actionSubmitted; }
    engine::Event<bool>& OnTimeoutSubmitted() override { return timeoutSubmitted; }
    engine::Event<rules::Players>& OnPlayerLeft() override { return playerLeft; }
    std::string MatchId() const override { return "00ff00ff"; }
    // Kept for the test to answer.
    void FetchRecord(std::function<void(std::optional<ServerRecord>)> done) override {
        // Only the latest request is kept. Until there is one, recordAsked is empty and must not
        // be called.
        recordAsked = std::move(done);
    }

    bool active = true;
    std::function<void(std::optional<ServerRecord>)> recordAsked;
    int leaves = 0;
    int timeouts = 0;
    std::vector<std::string> actions;
    // The session gets these events by reference, so raising one here reaches its handlers
    // directly.
    engine::Event<MatchmakingStates> changed;
    engine::Event<bool> actionSubmitted, timeoutSubmitted;
    engine::Event<rules::Players> playerLeft;
};

// A square by name ("C3") and a man standing there.
inline rules::Coords Sq(const char* name) {
    // The name must be a valid square, since the result is used unchecked. Columns and rows count
    // from 1: "D6" is X 4, Y 6.
    return *ParseSquare(name);
}
// Builds a normal man, never a king. The state lets a saved game begin in the middle of a capture,
// for example with a token already marked Used.
inline rules::TokenData Man(const char* name, rules::Players owner,
                            rules::Specials state = rules::Specials::None) {
    const rules::Coords c = Sq(name);
    return {c.X, c.Y, owner, rules::Promotions::Normal, state};
}

// Matches on the real board template, with the board view and the popups recorded.
class MatchFixture : public SessionFixture {
  protected:
    MatchFixture() {
        RegisterBoardComponents();
        std::filesystem::create_directories(assets_ / "Prefabs");
        // Overwriting is allowed because a copy from an earlier test may still be there, and
        // copy_file would otherwise throw.
        std::filesystem::copy_file(
            std::filesystem::path(CHECKERS_ASSETS_DIR) / "Prefabs/Board.json",
            assets_ / "Prefabs/Board.json", std::filesystem::copy_options::overwrite_existing);
        // A minimal game scene: a canvas with the board prefab as its only child.
        WriteAsset("Scenes/Game.json", R"({"objects": [{"name": "Canvas", "tag": "Canvas",
            "children": [{"prefab": "Prefabs/Board"}]}]})");
    }

    // Starts the session; online makes the match service report a running online match.
    void StartMatchSession(bool online = false) {
        SessionServices services;
        auto board = std::make_unique<RecordingBoard>();
        board_ = board.get();
        services.board = std::move(board);
        auto popups = std::make_unique<FakeMatchPopups>();
        popups_ = popups.get();
        services.matchPopups = std::move(popups);
        auto match = std::make_unique<FakeOnlineMatch>();
        // Set before the session starts, so that no part of it sees the fake's default, which is a
        // running match.
        match->active = online;
        match_ = match.get();
        services.match = std::move(match);
        StartSession(std::move(services));
        // A fixed seed makes the random choices the same on every run.
        mode_->SetRandomSource(ai::MakeRandomSource(42));
    }

    // Writes to shared settings and not to the session, which is why it can be static. The
    // difficulty goes through the preference store.
    static void Choose(rules::RuleSet ruleSet, settings::ColorSelectionTypes colour,
                       int difficulty = 1) {
        rules::RulesSetConfig::SetRuleSet(ruleSet);
        settings::Storage::SetColorSelectionCurrent(colour);
        engine::PreferenceStore::Get().SetInt(settings::SessionPrefKeys::DIFFICULTY, difficulty);
    }

    // From the menu into a new match, until its instance exists.
    void EnterMatch(bool continueSaved = false) {
        ReachMainMenu();
        Frames(1);
        if (continueSaved)
            mode_->ActionContinueGame();
        else
            mode_->ActionStartNewGame();
        // Waits for the instance as well as the state, because tests use GameInstance right
        // afterwards. A failed ASSERT in a helper leaves only the helper; the test itself goes on.
        ASSERT_TRUE(RunUntil([&] { return InState(States::Game) && mode_->GameInstance; }));
    }
    // Until the start wait and running animations are over.
    void Settle() {
        ASSERT_TRUE(RunUntil([&] { return mode_->RunningAnimationTime <= 0.0f; }));
        // One more frame, so that an update runs with no animation time left.
        Frames(1);
    }

    void TapSquare(const char* name) {
        const auto c = ParseSquare(name);
        ASSERT_TRUE(c);
        TokenSlot* slot = FindTokenSlot(c->X, c->Y);
        ASSERT_NE(slot, nullptr) << name;
        // Hands the slot's object straight to the input handler, without a pointer position or a
        // hit test.
        mode_->HandleInput(slot->Object());
    }
    void TapToken(const char* name) {
        const auto c = ParseSquare(name);
        ASSERT_TRUE(c);
        // Needs a token shown on that square; for an empty square, use TapSquare.
        Token* token = FindToken(c->X, c->Y);
        ASSERT_NE(token, nullptr) << name;
        mode_->HandleInput(token->Object());
    }
    // Empty both without a match and without a selection. Reduces the selected token to its
    // position, so it compares directly with Sq.
    std::optional<rules::Coords> Selected() const {
        auto s = mode_->GameInstance ? mode_->GameInstance->GetSelection() : std::nullopt;
        return s ? std::optional<rules::Coords>(s->Position()) : std::nullopt;
    }
    // A saved game in the data folder, read at start-up.
    void WriteSave(const SaveStore& store) {
        ASSERT_TRUE(WriteSaveGame(assets_ / SAVE_GAME_FILE, store));
    }

    // Not owned: null until StartMatchSession, and valid only as long as the session keeps its
    // services.
    RecordingBoard* board_ = nullptr;
    FakeMatchPopups* popups_ = nullptr;
    FakeOnlineMatch* match_ = nullptr;
};

}  // namespace session::test
