/*
 * Turns calls from the match into template instances hung under board or screen objects, and takes
 * them away again by a timer or by tag. Overlays on squares and tokens go through
 * InstantiatePrefabOnGameObject, which applies the animation preference; bubbles, transitions and
 * button highlights go through LoadResourceToParent, which can find its parent by tag. Both may
 * return null, and the callers here accept that, so a missing target costs an effect but does not
 * stop the match. Work that has to wait runs as a routine or an event subscription and looks its
 * objects up again when it resumes.
 */
#include "ui/board/BoardView.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "session/Tag.h"
#include "settings/PlayerPrefKeys.h"
#include "settings/Storage.h"

namespace ui {
namespace {

using engine::SceneObject;
using rules::Players;

constexpr const char* PREFAB_SELECTABLE = "Prefabs/HighlightSelectableToken";
constexpr const char* PREFAB_SELECTED = "Prefabs/HighlightSelectedToken";
constexpr const char* PREFAB_MOVE_TARGET = "Prefabs/HighlightNextMoveTarget";
constexpr const char* PREFAB_MOVE_TARGET_GRAY = "Prefabs/HighlightNextMoveTargetGray";
constexpr const char* PREFAB_LAST_TARGET = "Prefabs/HighlightLastMoveTarget";
constexpr const char* PREFAB_LAST_TARGET_GRAY = "Prefabs/HighlightLastMoveTargetGray";
constexpr const char* PREFAB_CAPTURE = "Prefabs/HighlightCapturableToken";
constexpr const char* PREFAB_CAPTURE_GRAY = "Prefabs/HighlightCapturableTokenGray";
constexpr const char* PREFAB_EMPTY_SELECTION = "Prefabs/EmptySelection";
constexpr const char* PREFAB_CRACKING = "Prefabs/TokenCracking";
constexpr const char* PREFAB_DESTRUCTION = "Prefabs/TokenDestruction";
constexpr const char* PREFAB_KING = "Prefabs/HighlightKingToken";
constexpr const char* PREFAB_BUBBLE_WHITE = "Prefabs/BubbleInfoWhite";
constexpr const char* PREFAB_BUBBLE_BLACK = "Prefabs/BubbleInfoBlack";
constexpr const char* PREFAB_DRAW_WARNING = "Prefabs/BubbleDrawWarningWhite";
constexpr const char* PREFAB_BUTTON_HIGHLIGHT = "Prefabs/ButtonHighlight";

constexpr const char* ANCHOR_CANVAS = "Canvas";
constexpr const char* ANCHOR_CONTAINER_WHITE = "PlayerContainerWhite";
constexpr const char* ANCHOR_CONTAINER_BLACK = "PlayerContainerBlack";
constexpr const char* ANCHOR_COUNTER_WHITE = "PlayerTokenCounterWhite";
constexpr const char* ANCHOR_COUNTER_BLACK = "PlayerTokenCounterBlack";
constexpr const char* ANCHOR_NEW_GAME_MP = "ButtonNewGameMP";
constexpr const char* ANCHOR_NEW_GAME_FAKE = "ButtonNewGameFake";
constexpr const char* ANCHOR_NEW_LABEL = BoardView::TAG_BUTTON_NEW_LABEL;

constexpr const char* MANDATORY_INDICATOR =
    "Container_MandatoryCaptureInfo/Image_MandatoryIndicator";
constexpr const char* SHEET_COUNTER_WHITE = "Textures/tokenCounter_WHT_right2left";
constexpr const char* SHEET_COUNTER_BLACK = "Textures/tokenCounter_BLK_left2right";
constexpr const char* SPRITE_KING_WHITE = "Textures/mockUp_gamepieceKingWHT";
constexpr const char* SPRITE_KING_DARK = "Textures/mockUp_gamepieceKinkDRK";
constexpr const char* SOUND_PROMOTION_FRIENDLY = "Sounds/SFX_PromotionFriendly";
constexpr const char* SOUND_PROMOTION_OPPONENT = "Sounds/SFX_PromotionOpponent";

// Seconds between the stages of a crowning: sound at 0, rays at 1, new face at 2. With
// CROWNING_TIME at 1.5 the rays last until about 2.5, so the face changes while they still cover
// it.
constexpr double CROWNING_STEP = 1.0;

// Switched-off animators leave the overlay in the still look its template gives it.
void StopAnimators(SceneObject& object) {
    std::vector<engine::Animator*> animators;
    object.GetComponentsInChildren(animators);
    for (auto* a : animators)
        a->SetEnabled(false);
}

// Takes null so that the result of a creation call can be passed straight in.
void DestroyAfter(SceneObject* overlay, float seconds) {
    if (overlay)
        engine::Destroy(*overlay, seconds);
}

}  // namespace

// Only the signs of the differences count, not the length: from (2,2) to (4,4) gives dx = 2, dy =
// 2 and TopRight, and the way back gives BottomLeft. A step along a row or column has a zero
// difference and no trail.
std::optional<TrailDirection> TrailTowards(int fromX, int fromY, int toX, int toY) {
    const int dx = toX - fromX, dy = toY - fromY;
    if (dx == 0 || dy == 0)
        return std::nullopt;
    if (dx < 0)
        return dy < 0 ? TrailDirection::BottomLeft : TrailDirection::TopLeft;
    return dy < 0 ? TrailDirection::BottomRight : TrailDirection::TopRight;
}

// The counter runs over the moves of both sides, hence the halving, and an odd remainder is
// rounded down: limit 40 and counter 31 leave 9 / 2 = 4, while counter 43 gives -1, which is
// raised to 0.
int MovesLeftBeforeDraw(int emptyMoveLimit, int emptyMoveCounter) {
    // A counter past the limit means the draw is due: nothing is left, never a negative count.
    return std::max(0, (emptyMoveLimit - emptyMoveCounter) / 2);
}

// --- Placing and removing overlays -------------------------------------------------------------

SceneObject* BoardView::InstantiatePrefabOnGameObject(SceneObject* target, std::string_view path,
                                                      bool ownLayer, bool forceAnimation) {
    // A target already on its way out is refused as well, so no overlay is started on something
    // that is about to vanish. Callers that use the result must check it for null.
    if (!target || target->Destroying() || !target->Parent())
        return nullptr;
    SceneObject* overlay = engine::Scenes().Instantiate(path, target);
    if (!overlay)
        return nullptr;
    overlay->SetPosition({0.0f, 0.0f});
    // The preference is applied once, at creation; switching it later does not change overlays
    // already on the board.
    if (!forceAnimation && !AnimationsOn())
        StopAnimators(*overlay);
    if (ownLayer) {
        overlay->SetOwnLayer(true);
        overlay->SetSortingOrder(1);
    }
    return overlay;
}

SceneObject* BoardView::LoadResourceToParent(std::string_view path, std::string_view anchorTag,
                                             SceneObject* parent) {
    // The tag is only read when there is no parent, so callers that pass a parent leave it empty.
    if (!parent) {
        parent = engine::FindWithTag(anchorTag);
        if (!parent) {
            engine::Log::Error("Failed to find Object with tag: " + std::string(anchorTag));
            return nullptr;
        }
    }
    return engine::Scenes().Instantiate(path, parent);
}

// Nothing in this class assigns a tag to a new overlay, so each template removed this way must
// bring its own tag, equal to the constant used here. Otherwise its overlays would stay on the
// board.
void BoardView::DestroyAllWithTag(std::string_view tag) {
    for (SceneObject* object : engine::Scenes().FindAllWithTag(tag)) {
        // Destruction waits for the end of the frame; the tag goes now, so that an overlay
        // placed again in this frame is not mistaken for the old one.
        object->SetTag("");
        engine::Destroy(*object);
    }
}

bool BoardView::AnimationsOn() {
    return engine::PreferenceStore::Get().GetInt(settings::SessionPrefKeys::ANIMATION_ACTIVE, 1) ==
           1;
}

// --- Highlights --------------------------------------------------------------------------------

void BoardView::HighlightTokensValidForSelection(const std::vector<SceneObject*>& tokens,
                                                 bool tokenSelected) {
    for (SceneObject* token : tokens) {
        // Null for a token that is being destroyed or has no parent; the remaining tokens still
        // get their highlight.
        SceneObject* highlight = InstantiatePrefabOnGameObject(token, PREFAB_SELECTABLE);
        // Beside a selected token the others glow still, so the selection stands out.
        if (highlight && tokenSelected)
            StopAnimators(*highlight);
    }
}

void BoardView::UnHighlightTokensValidForSelection() {
    DestroyAllWithTag(TAG_HIGHLIGHT_SELECTABLE);
}

void BoardView::HighlightSelectedToken(SceneObject* token) {
    InstantiatePrefabOnGameObject(token, PREFAB_SELECTED);
}

// The token serves only as a guard: with null nothing happens, with any other value the highlights
// of all selected tokens go, not just this one's.
void BoardView::UnHighlightSelectedTokens(SceneObject* token) {
    if (token)
        DestroyAllWithTag(TAG_HIGHLIGHT_SELECTED);
}

void BoardView::HighlightNextPossibleMovesTarget(SceneObject* target, bool gray) {
    InstantiatePrefabOnGameObject(target, gray ? PREFAB_MOVE_TARGET_GRAY : PREFAB_MOVE_TARGET);
}

void BoardView::HighlightNextPossibleMovesTargetLast(SceneObject* target, bool gray) {
    InstantiatePrefabOnGameObject(target, gray ? PREFAB_LAST_TARGET_GRAY : PREFAB_LAST_TARGET);
}

// Unlike the two marks above, this one asks for its own layer, so that neighbouring squares and
// tokens do not cover it.
void BoardView::HighlightNextPossibleMovesTargetCapture(SceneObject* target, bool gray) {
    InstantiatePrefabOnGameObject(target, gray ? PREFAB_CAPTURE_GRAY : PREFAB_CAPTURE, true);
}

// There is no separate tag for the gray variants, so a gray template must carry the same tag as
// its coloured counterpart to be cleared here.
void BoardView::UnHighlightNextPossibleMovesTargets() {
    DestroyAllWithTag(TAG_HIGHLIGHT_MOVE_TARGET);
    DestroyAllWithTag(TAG_HIGHLIGHT_LAST_TARGET);
    DestroyAllWithTag(TAG_HIGHLIGHT_CAPTURE);
}

// --- Taps, captures and trails -----------------------------------------------------------------

void BoardView::ShowEmptySelection(SceneObject* element) {
    // Each call places a marker with its own timer; earlier markers are left to run out on theirs.
    DestroyAfter(InstantiatePrefabOnGameObject(element, PREFAB_EMPTY_SELECTION),
                 EMPTY_SELECTION_TIME);
}

// Plays even with animations switched off. It has no timer: the cracks stay until
// DestroyAllTokenCrackings runs, which ShowTokenDestruction does first.
void BoardView::ShowTokenCracking(SceneObject* square) {
    InstantiatePrefabOnGameObject(square, PREFAB_CRACKING, true, true);
}

// Follows ShowTokenCracking: clears the cracks on every square, not just this one, then shows the
// destruction for its fixed time. It also takes down the mandatory-capture bubble and resets
// ActiveMandatoryInfo. The destruction is not forced, so it stands still when animations are off.
void BoardView::ShowTokenDestruction(SceneObject* square) {
    DestroyAllTokenCrackings();
    DestroyAfter(InstantiatePrefabOnGameObject(square, PREFAB_DESTRUCTION), DESTRUCTION_TIME);
    DestroyInfoBubbles();
}

void BoardView::ShowMultiRewardFromTopLeft(SceneObject* square) {
    ShowMultiReward(TrailDirection::TopLeft, square);
}

void BoardView::ShowMultiRewardFromTopRight(SceneObject* square) {
    ShowMultiReward(TrailDirection::TopRight, square);
}

void BoardView::ShowMultiRewardFromBottomLeft(SceneObject* square) {
    ShowMultiReward(TrailDirection::BottomLeft, square);
}

void BoardView::ShowMultiRewardFromBottomRight(SceneObject* square) {
    ShowMultiReward(TrailDirection::BottomRight, square);
}

void BoardView::ShowMultiReward(TrailDirection direction, SceneObject* square) {
    // Indexed by the enum value, so the order must match TrailDirection: TopLeft is 0, BottomRight
    // is 3. A new or moved enumerator needs the same change here, or the wrong trail is shown or
    // the array is overrun.
    static constexpr const char* TRAILS[] = {
        "Prefabs/MulticaptureReward_Trail_0_TL", "Prefabs/MulticaptureReward_Trail_1_TR",
        "Prefabs/MulticaptureReward_Trail_2_BL", "Prefabs/MulticaptureReward_Trail_3_BR"};
    DestroyAfter(
        InstantiatePrefabOnGameObject(square, TRAILS[static_cast<int>(direction)], true, true),
        TRAIL_TIME);
}

// --- Crowning and counters ---------------------------------------------------------------------

void BoardView::HighlightTokenAsKing(SceneObject* token, Players owner,
                                     settings::ColorSelectionTypes /*colour*/) {
    // Without an image there is no face to change, so neither sound nor rays are started.
    if (!token || !token->GetComponent<engine::Image>())
        return;
    // The routine outlives this call by about two seconds and the token may be destroyed
    // meanwhile, so it receives a handle instead of the pointer.
    StartRoutine(Crowning(token->Handle(), owner == Players::Player2));
}

engine::Routine BoardView::Crowning(engine::Ref<SceneObject> token, bool friendly) {
    engine::Runtime::Current().GetAudio().PlayOneShot(friendly ? SOUND_PROMOTION_FRIENDLY
                                                               : SOUND_PROMOTION_OPPONENT);
    co_await engine::WaitSeconds{CROWNING_STEP};
    // Get() is asked anew after each wait. If the token is gone, the null passes harmlessly
    // through both calls and the routine ends at the image check below.
    DestroyAfter(InstantiatePrefabOnGameObject(token.Get(), PREFAB_KING), CROWNING_TIME);
    co_await engine::WaitSeconds{CROWNING_STEP};
    SceneObject* object = token.Get();
    auto* image = object ? object->GetComponent<engine::Image>() : nullptr;
    if (!image)
        co_return;
    // The colour is read from the sprite the token wears now, not from its owner; any name without
    // "WHT" counts as dark. The white king's own sprite name contains "WHT" too, so crowning twice
    // keeps the colour.
    const bool white = image->Sprite().find("WHT") != std::string::npos;
    image->SetSprite(white ? SPRITE_KING_WHITE : SPRITE_KING_DARK);
}

void BoardView::UpdateTokenCounter(Players player, int count,
                                   settings::ColorSelectionTypes colour) {
    // Frame 0 already shows one token, so there is no picture for zero and the counter is left as
    // it was.
    if (count <= 0 || (player != Players::Player1 && player != Players::Player2))
        return;
    // The player selects the tray and the colour, further down, selects the sheet. Player1 maps to
    // the white anchor here, whereas PlaceMandatoryBubble gives the white container to Player2;
    // keep the two mappings apart.
    const char* tag = player == Players::Player1 ? ANCHOR_COUNTER_WHITE : ANCHOR_COUNTER_BLACK;
    SceneObject* counter = engine::FindWithTag(tag);
    if (!counter) {
        engine::Log::Error(std::string("Failed to find Object with tag: ") + tag);
        return;
    }
    auto* image = counter->GetComponent<engine::Image>();
    if (!image)
        return;
    image->SetSprite(colour == settings::ColorSelectionTypes::White ? SHEET_COUNTER_WHITE
                                                                    : SHEET_COUNTER_BLACK);
    // The sheet layout is set before the frame that refers to it: 3 captures select frame 2, and
    // 15 are cut to 12 and select frame 11.
    image->SetSheet(1, COUNTER_FRAMES);
    // More captures than the sheet has frames (a damaged saved game) show the full tray.
    image->SetFrame(std::min(count, COUNTER_FRAMES) - 1);
}

// --- Information bubbles -----------------------------------------------------------------------

void BoardView::UpdateInfoBubbles(bool mandatoryCapture, Players activePlayer,
                                  int emptyMoveCounter) {
    // The cases are tried in order of priority: a mandatory capture replaces any draw warning, the
    // warning comes next, and with neither both kinds of bubble are removed.
    const auto& storage = settings::Storage::Instance();
    if (mandatoryCapture) {
        DestroyDrawWarningBubbles();
        DestroyInfoBubbles();
        // Placed at the end of the frame, after whatever else this frame removes.
        pendingBubble_.Stop();
        // The handle is kept so that the next call can stop a routine still waiting; two calls in
        // one frame then place one bubble, for the later player.
        pendingBubble_ = StartRoutine(PlaceMandatoryBubble(activePlayer));
        return;
    }
    // Strictly greater: with a warning level of 20 and a limit of 40, counter 20 shows nothing and
    // counter 21 shows (40 - 21) / 2 = 9.
    if (emptyMoveCounter > storage.EmptyMoveLimitWarning()) {
        ShowMovesLeft(MovesLeftBeforeDraw(storage.EmptyMoveLimit(), emptyMoveCounter));
        return;
    }
    if (IsBubbleInfoActive())
        DestroyInfoBubbles();
    if (IsBubbleDrawWarningActive())
        DestroyDrawWarningBubbles();
}

engine::Routine BoardView::PlaceMandatoryBubble(Players activePlayer) {
    co_await engine::NextFrame{};
    SceneObject* bubble = nullptr;
    if (activePlayer == Players::Player2)
        bubble = LoadResourceToParent(PREFAB_BUBBLE_WHITE, ANCHOR_CONTAINER_WHITE);
    else if (activePlayer == Players::Player1)
        bubble = LoadResourceToParent(PREFAB_BUBBLE_BLACK, ANCHOR_CONTAINER_BLACK);
    // Also reached for a player other than the two sides, for whom no bubble is loaded.
    if (!bubble)
        co_return;
    // Set only once the bubble exists, so IsBubbleInfoActive does not report one that could not be
    // placed.
    ActiveMandatoryInfo = activePlayer;
    if (!AnimationsOn())
        if (SceneObject* indicator = bubble->FindChild(MANDATORY_INDICATOR))
            if (auto* animator = indicator->GetComponent<engine::Animator>())
                animator->SetEnabled(false);
}

// A warning already on screen is reused and only its number changes, so repeated calls do not
// stack bubbles.
void BoardView::ShowMovesLeft(int movesLeft) {
    SceneObject* bubble = engine::FindWithTag(session::Tag::BUBBLE_DRAWWARNING);
    const bool placed = !bubble;
    if (placed) {
        bubble = LoadResourceToParent(PREFAB_DRAW_WARNING, ANCHOR_CONTAINER_WHITE);
        if (!bubble) {
            engine::Log::Error("[BoardView] Empty move bubble could not be set up.");
            return;
        }
    }
    auto* text = bubble->GetComponentInChildren<engine::Text>();
    if (!text) {
        engine::Log::Error("[BoardView] Text component for text bubble cannot be found.");
        // Only a bubble created by this call is removed, and at once: left in the scene, it would
        // be found by its tag next time and taken for a usable one.
        if (placed)
            engine::Scenes().DestroyImmediate(*bubble);
        return;
    }
    text->SetText(std::to_string(movesLeft));
}

// Bubble and field must change together; removing the bubbles by tag alone would leave
// IsBubbleInfoActive returning true.
void BoardView::DestroyInfoBubbles() {
    DestroyAllWithTag(session::Tag::BUBBLE_INFO);
    ActiveMandatoryInfo = Players::None;
}

void BoardView::DestroyDrawWarningBubbles() {
    DestroyAllWithTag(session::Tag::BUBBLE_DRAWWARNING);
}

void BoardView::DestroyAllTokenCrackings() {
    DestroyAllWithTag(session::Tag::TOKEN_CRACKING);
}

bool BoardView::IsBubbleInfoActive() const {
    return ActiveMandatoryInfo != Players::None;
}

// Asks the scene instead of a field. This is right even within the frame of a removal, because
// DestroyAllWithTag clears the tag immediately.
bool BoardView::IsBubbleDrawWarningActive() const {
    return engine::FindWithTag(session::Tag::BUBBLE_DRAWWARNING) != nullptr;
}

// --- End of match and the result screen --------------------------------------------------------

void BoardView::ShowWinningTransition(float duration) {
    ShowTransition("Prefabs/TransitionWin", duration);
}

void BoardView::ShowDefeatTransition(float duration) {
    ShowTransition("Prefabs/TransitionLoss", duration);
}

void BoardView::ShowDrawTransition(float duration) {
    ShowTransition("Prefabs/TransitionDraw", duration);
}

// Does not consult the animation preference, and the caller chooses how long the transition stays.
void BoardView::ShowTransition(std::string_view path, float duration) {
    DestroyAfter(LoadResourceToParent(path, ANCHOR_CANVAS), duration);
}

void BoardView::ShowButtonHighlight(SceneObject* button) {
    // Keeps the screen to one highlight: whichever was placed first stays.
    if (engine::FindWithTag(TAG_BUTTON_HIGHLIGHT))
        return;
    if (button) {
        LoadResourceToParent(PREFAB_BUTTON_HIGHLIGHT, {}, button);
        return;
    }
    // Without a gate this passes false and ends at the fallback button. With a finished check it
    // passes true, and the gate's own verdict then decides.
    if (!versionGate_ || versionGate_->IsInitialized()) {
        HighlightSuggestedStart(versionGate_ != nullptr);
        return;
    }
    validation_ = versionGate_->OnMultiplayerValidation().Subscribe([this](bool validated) {
        // Only the first report counts; later checks must not place another highlight.
        validation_.Reset();
        HighlightSuggestedStart(validated);
    });
}

void BoardView::HighlightSuggestedStart(bool validated) {
    // The screen may have shown a highlight of its own while the check ran.
    if (engine::FindWithTag(TAG_BUTTON_HIGHLIGHT))
        return;
    // A positive report is not enough: the gate is asked again, and any doubt leads to the button
    // that does not need online play.
    if (!validated || !versionGate_ || !versionGate_->IsValidForMultiplayer()) {
        LoadResourceToParent(PREFAB_BUTTON_HIGHLIGHT, ANCHOR_NEW_GAME_FAKE);
        return;
    }
    SceneObject* button = engine::FindWithTag(ANCHOR_NEW_GAME_MP);
    SceneObject* label = engine::FindWithTag(ANCHOR_NEW_LABEL);
    // One message covers both objects. A missing label alone still lets the button glow; a missing
    // button ends the call.
    if (!button || !label)
        engine::Log::Error("Failed to find button ?");
    if (!button)
        return;
    SceneObject* highlight = LoadResourceToParent(PREFAB_BUTTON_HIGHLIGHT, {}, button);
    // The label goes above the glow.
    if (highlight && label)
        label->SetParent(highlight);
}

// The waiting callback holds this view's pointer, so it must be dropped before the view goes.
void BoardView::OnDestroy() {
    validation_.Reset();
}

}  // namespace ui
