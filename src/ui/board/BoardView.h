#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/SceneSingleton.h"
#include "rules/Types.h"
#include "settings/Difficulty.h"
#include "ui/board/VersionGate.h"

namespace engine {
class SceneObject;
}

namespace ui {

// The corner a multiple-capture trail comes from.
enum class TrailDirection { TopLeft, TopRight, BottomLeft, BottomRight };

// The trail of a capture step from one square to the landing square (rows grow upwards); none
// when the step is not diagonal.
std::optional<TrailDirection> TrailTowards(int fromX, int fromY, int toX, int toY);

// Moves each side has left before the empty-move draw, as the warning bubble shows it.
int MovesLeftBeforeDraw(int emptyMoveLimit, int emptyMoveCounter);

// Everything laid over the board and its screens: highlights, the refused-tap marker, captures,
// trails, crowning, the capture counters, the information bubbles, the end transitions and the
// suggested button of the result screen. It decides nothing; the match calls it. Each overlay is
// a template created under its target and removed after its time or by its tag, so the view
// holds no state beyond the player whose mandatory-capture bubble is shown.
class BoardView : public engine::Singleton<BoardView> {
  public:
    static constexpr const char* TAG_HIGHLIGHT_SELECTABLE = "HighlightSelectableToken";
    static constexpr const char* TAG_HIGHLIGHT_SELECTED = "HighlightSelectedToken";
    static constexpr const char* TAG_HIGHLIGHT_MOVE_TARGET = "HighlightNextMoveTarget";
    static constexpr const char* TAG_HIGHLIGHT_LAST_TARGET = "HighlightLastMoveToken";
    static constexpr const char* TAG_HIGHLIGHT_CAPTURE = "HighlightCapturableToken";
    static constexpr const char* TAG_BUTTON_HIGHLIGHT = "ButtonHighlight";
    static constexpr const char* TAG_BUTTON_NEW_LABEL = "ButtonNewLabel";

    static constexpr float EMPTY_SELECTION_TIME = 3.0f;
    static constexpr float DESTRUCTION_TIME = 3.0f;
    static constexpr float TRAIL_TIME = 3.0f;
    static constexpr float CROWNING_TIME = 1.5f;
    // Frames of a captured-token counter sheet: frame n − 1 shows n tokens.
    static constexpr int COUNTER_FRAMES = 12;

    // The player whose mandatory-capture bubble is shown; None when there is none.
    rules::Players ActiveMandatoryInfo = rules::Players::None;

    // Creates the template centred on the target, as its child. Nothing for a missing target or
    // one without a parent. With own layer the overlay draws above the neighbouring squares and
    // tokens; its animators run only with animations on unless forced.
    static engine::SceneObject* InstantiatePrefabOnGameObject(engine::SceneObject* target,
                                                              std::string_view path,
                                                              bool ownLayer = false,
                                                              bool forceAnimation = false);
    // Creates the template under the parent, or under the object with the anchor tag when no
    // parent is given (logged when there is none).
    static engine::SceneObject* LoadResourceToParent(std::string_view path,
                                                     std::string_view anchorTag,
                                                     engine::SceneObject* parent = nullptr);
    // Removes every object with the tag at the end of the frame; from now on it is no longer
    // found by the tag.
    static void DestroyAllWithTag(std::string_view tag);
    // The preference "animation_active" (on unless it is stored as something other than 1).
    static bool AnimationsOn();

    void HighlightTokensValidForSelection(const std::vector<engine::SceneObject*>& tokens,
                                          bool tokenSelected);
    void UnHighlightTokensValidForSelection();
    void HighlightSelectedToken(engine::SceneObject* token);
    void UnHighlightSelectedTokens(engine::SceneObject* token);
    // Targets are squares or the tokens on them; gray for a further step of a multiple capture.
    void HighlightNextPossibleMovesTarget(engine::SceneObject* target, bool gray);
    void HighlightNextPossibleMovesTargetLast(engine::SceneObject* target, bool gray);
    void HighlightNextPossibleMovesTargetCapture(engine::SceneObject* target, bool gray);
    void UnHighlightNextPossibleMovesTargets();

    void ShowEmptySelection(engine::SceneObject* element);
    // On the square of the captured token (the square outlives the token).
    void ShowTokenCracking(engine::SceneObject* square);
    void ShowTokenDestruction(engine::SceneObject* square);
    // On the square the capturing token stands on.
    void ShowMultiRewardFromTopLeft(engine::SceneObject* square);
    void ShowMultiRewardFromTopRight(engine::SceneObject* square);
    void ShowMultiRewardFromBottomLeft(engine::SceneObject* square);
    void ShowMultiRewardFromBottomRight(engine::SceneObject* square);
    void ShowMultiReward(TrailDirection direction, engine::SceneObject* square);

    // Crowns the token after a short pause (sound, rays, the king's face). The owner picks the
    // sound; the colour is kept for callers and changes nothing.
    void HighlightTokenAsKing(engine::SceneObject* token, rules::Players owner,
                              settings::ColorSelectionTypes colour);
    // Shows how many of the player's tokens were captured so far, in the colour of the tokens.
    void UpdateTokenCounter(rules::Players player, int count, settings::ColorSelectionTypes colour);
    // The mandatory-capture bubble of the side to move, or the moves left before a draw.
    void UpdateInfoBubbles(bool mandatoryCapture, rules::Players activePlayer,
                           int emptyMoveCounter);

    void ShowWinningTransition(float duration);
    void ShowDefeatTransition(float duration);
    void ShowDrawTransition(float duration);

    // The suggested button of the result screen; without one, the start button that online play
    // allows (asks the version gate, waiting for its check when needed).
    void ShowButtonHighlight(engine::SceneObject* button);
    // The gate must outlive the view; none counts as online play being unavailable.
    void SetVersionGate(VersionGate* gate) { versionGate_ = gate; }

    void DestroyInfoBubbles();
    void DestroyDrawWarningBubbles();
    void DestroyAllTokenCrackings();
    bool IsBubbleInfoActive() const;
    bool IsBubbleDrawWarningActive() const;

    void OnDestroy() override;

  private:
    void ShowTransition(std::string_view path, float duration);
    void ShowMovesLeft(int movesLeft);
    void HighlightSuggestedStart(bool validated);
    engine::Routine PlaceMandatoryBubble(rules::Players activePlayer);
    static engine::Routine Crowning(engine::Ref<engine::SceneObject> token, bool friendly);

    engine::RoutineHandle pendingBubble_;
    engine::Subscription validation_;
    VersionGate* versionGate_ = nullptr;
};

}  // namespace ui
