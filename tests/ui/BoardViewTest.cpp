/*
 * Checks what BoardView adds to and removes from the scene: highlights, timed effects, capture
 * counters, info bubbles, crowning and the button highlight. Tests call the view directly, let
 * frames pass and inspect the children, tags, sprites and log lines that result. Timing is part of
 * what is checked: a removed overlay loses its tag within the call but leaves the tree only when
 * the frame ends, and some overlays appear only then. Where one test goes through several cases,
 * it clears or outwaits each overlay before the next case that would be disturbed by it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BoardFixture.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Text.h"

namespace ui::test {
namespace {

using engine::SceneObject;
using rules::Players;
using settings::ColorSelectionTypes;

class BoardViewTest : public BoardFixture {
  protected:
    // An overlay without an animator counts as not animated, the same as one whose animator is
    // switched off.
    static bool Animated(const SceneObject& overlay) {
        auto* animator = overlay.GetComponentInChildren<engine::Animator>();
        return animator && animator->Enabled();
    }
    // The tag must exist and its object must carry an image; both are dereferenced unchecked.
    engine::Image& CounterImage(const std::string& tag) {
        return *engine::FindWithTag(tag)->GetComponent<engine::Image>();
    }
    // Null means that no bubble carries the tag. The result points into the text widget, so it has
    // to be read before the bubble is destroyed.
    const std::string* BubbleText(const std::string& tag) {
        SceneObject* bubble = engine::FindWithTag(tag);
        if (!bubble)
            return nullptr;
        return &bubble->GetComponentInChildren<engine::Text>()->Value();
    }
};

TEST_F(BoardViewTest, HighlightsSitCentredOnTheirTargetsUntilRemovedByTag) {
    // Each case pairs a way to show an overlay with the call that clears it, so all kinds go
    // through the same checks.
    struct Case {
        std::function<void(SceneObject*)> show;
        std::function<void()> hide;
        // Name and tag are kept apart because several templates share a tag: the plain and the
        // gray move target are both found under "HighlightNextMoveTarget", which lets one call
        // clear either.
        std::string name, tag;
        // True for the overlays that are drawn on a layer of their own, with sorting order 1
        // instead of 0; here those are the two for capturable tokens.
        bool ownLayer;
    } cases[] = {
        {[&](SceneObject* t) { view_->HighlightTokensValidForSelection({t}, false); },
         [&] { view_->UnHighlightTokensValidForSelection(); }, "HighlightSelectableToken",
         "HighlightSelectableToken", false},
        {[&](SceneObject* t) { view_->HighlightSelectedToken(t); },
         [&] { view_->UnHighlightSelectedTokens(&Slot(1, 1)); }, "HighlightSelectedToken",
         "HighlightSelectedToken", false},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTarget(t, false); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightNextMoveTarget",
         "HighlightNextMoveTarget", false},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTarget(t, true); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightNextMoveTargetGray",
         "HighlightNextMoveTarget", false},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTargetLast(t, false); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightLastMoveTarget",
         "HighlightLastMoveToken", false},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTargetLast(t, true); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightLastMoveTargetGray",
         "HighlightLastMoveToken", false},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTargetCapture(t, false); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightCapturableToken",
         "HighlightCapturableToken", true},
        {[&](SceneObject* t) { view_->HighlightNextPossibleMovesTargetCapture(t, true); },
         [&] { view_->UnHighlightNextPossibleMovesTargets(); }, "HighlightCapturableTokenGray",
         "HighlightCapturableToken", true},
    };
    SceneObject& a = AddToken(3, 3, true);
    SceneObject& b = AddToken(5, 5, false);
    for (auto& c : cases) {
        c.show(&a);
        // The second call must add to the first and not move it: afterwards both tokens carry
        // exactly one overlay.
        c.show(&b);
        Frames(1);
        for (SceneObject* target : {&a, &b}) {
            auto overlays = Overlays(*target, c.name);
            ASSERT_EQ(overlays.size(), 1u) << c.name;
            EXPECT_EQ(overlays[0]->Tag(), c.tag);
            EXPECT_EQ(overlays[0]->Position(), (engine::Vec2{0.0f, 0.0f}));
            EXPECT_EQ(overlays[0]->OwnLayer(), c.ownLayer) << c.name;
            EXPECT_EQ(overlays[0]->SortingOrder(), c.ownLayer ? 1 : 0) << c.name;
        }
        // The selection case passes Slot(1, 1), which is neither target, and still both highlights
        // go. The clearing works by tag; the argument's only effect seen in this test is that null
        // prevents it.
        c.hide();
        // Gone from the tag at once, from the tree at the end of the frame.
        EXPECT_EQ(Tagged(c.tag), 0u) << c.name;
        Frames(1);
        EXPECT_TRUE(Overlays(a, c.name).empty()) << c.name;
        EXPECT_TRUE(Overlays(b, c.name).empty()) << c.name;
    }

    // Without a target, or on a target outside any parent, nothing is placed.
    view_->HighlightSelectedToken(nullptr);
    // The canvas is a root object and so has no parent.
    view_->HighlightSelectedToken(canvas_);
    EXPECT_EQ(Tagged("HighlightSelectedToken"), 0u);
    // Dropping the selection of no token keeps the highlight.
    view_->HighlightSelectedToken(&a);
    view_->UnHighlightSelectedTokens(nullptr);
    EXPECT_EQ(Tagged("HighlightSelectedToken"), 1u);
}

// The board effects last a fixed 3 seconds, while the transitions last as long as their argument
// says and are placed on the canvas.
TEST_F(BoardViewTest, TimedOverlaysLeaveAfterTheirTime) {
    struct Case {
        std::function<void()> show;
        SceneObject* parent;
        std::string name;
        double seconds;
    } cases[] = {
        {[&] { view_->ShowEmptySelection(&Slot(2, 2)); }, &Slot(2, 2), "EmptySelection", 3.0},
        {[&] { view_->ShowTokenDestruction(&Slot(4, 4)); }, &Slot(4, 4), "TokenDestruction", 3.0},
        {[&] { view_->ShowMultiRewardFromTopLeft(&Slot(6, 6)); }, &Slot(6, 6),
         "MulticaptureReward_Trail_0_TL", 3.0},
        {[&] { view_->ShowWinningTransition(5.0f); }, canvas_, "TransitionWin", 5.0},
        {[&] { view_->ShowDefeatTransition(2.0f); }, canvas_, "TransitionLoss", 2.0},
        {[&] { view_->ShowDrawTransition(1.0f); }, canvas_, "TransitionDraw", 1.0},
    };
    for (auto& c : cases) {
        c.show();
        // Looks just before and just after the end: an effect of 3 seconds must still be there at
        // 2.9 and be gone at 3.05.
        Seconds(c.seconds - 0.1);
        EXPECT_EQ(Overlays(*c.parent, c.name).size(), 1u) << c.name;
        Seconds(0.15);
        EXPECT_TRUE(Overlays(*c.parent, c.name).empty()) << c.name;
    }
}

// Follows a cracking from its first picture to the last, then checks that the destruction on the
// same square takes it away together with the mandatory-capture bubble.
TEST_F(BoardViewTest, CrackingPlaysItsFramesAndGoesWithTheDestruction) {
    SetAnimations(false);  // a cracking animates all the same
    view_->ShowTokenCracking(&Slot(3, 5));
    auto crackings = Overlays(Slot(3, 5), "TokenCracking");
    ASSERT_EQ(crackings.size(), 1u);
    SceneObject& cracking = *crackings[0];
    EXPECT_TRUE(cracking.OwnLayer());
    Frames(1);
    EXPECT_TRUE(cracking.FindChild("Frame_0")->ActiveSelf());
    // Half a second is enough to run through all four pictures; only one of them is active at a
    // time.
    Seconds(0.5);
    for (const char* frame : {"Frame_0", "Frame_1", "Frame_2"})
        EXPECT_FALSE(cracking.FindChild(frame)->ActiveSelf()) << frame;
    EXPECT_TRUE(cracking.FindChild("Frame_3")->ActiveSelf());
    // It holds the last frame until the token is taken off.
    Seconds(5.0);
    EXPECT_EQ(Tagged("TokenCracking"), 1u);

    // Puts up a bubble so that there is one for the destruction to clear. It needs the frame that
    // follows, because it appears only at the end of a frame.
    view_->UpdateInfoBubbles(true, Players::Player2, 0);
    Frames(1);
    ASSERT_TRUE(view_->IsBubbleInfoActive());
    // Both tags are empty straight after the call, with no frame in between; the cracking object
    // itself is gone from the slot one frame later.
    view_->ShowTokenDestruction(&Slot(3, 5));
    EXPECT_EQ(Tagged("TokenCracking"), 0u);
    EXPECT_EQ(Tagged("BubbleInfo"), 0u);
    EXPECT_FALSE(view_->IsBubbleInfoActive());
    Frames(1);
    EXPECT_TRUE(Overlays(Slot(3, 5), "TokenCracking").empty());
    EXPECT_EQ(Overlays(Slot(3, 5), "TokenDestruction").size(), 1u);
}

// Two things can still a selectable highlight: the flag passed with the call and the animation
// preference. Cracks and trails heed neither.
TEST_F(BoardViewTest, AnimationsOffStillTheHighlightsButNotCracksAndTrails) {
    SceneObject& token = AddToken(1, 1, true);
    view_->HighlightTokensValidForSelection({&token}, false);
    // The preference has not been set yet, so this also shows that animations are on by default.
    EXPECT_TRUE(Animated(*Overlays(token, "HighlightSelectableToken")[0]));
    view_->UnHighlightTokensValidForSelection();
    Frames(1);
    // Beside a selected token the selectable ones glow still.
    view_->HighlightTokensValidForSelection({&token}, true);
    EXPECT_FALSE(Animated(*Overlays(token, "HighlightSelectableToken")[0]));
    view_->UnHighlightTokensValidForSelection();
    Frames(1);

    SetAnimations(false);
    // The flag is false, as in the first call that did animate, so only the preference can be what
    // stills the highlight now.
    view_->HighlightTokensValidForSelection({&token}, false);
    view_->ShowTokenCracking(&Slot(3, 3));
    view_->ShowMultiRewardFromBottomRight(&Slot(5, 5));
    EXPECT_FALSE(Animated(*Overlays(token, "HighlightSelectableToken")[0]));
    EXPECT_TRUE(Animated(*Overlays(Slot(3, 3), "TokenCracking")[0]));
    EXPECT_TRUE(Animated(*Overlays(Slot(5, 5), "MulticaptureReward_Trail_3_BR")[0]));
}

// Only the signs of the two differences matter: from (5, 5) to (3, 7) the column falls and the row
// rises, which is top left, and the long step from (2, 2) to (8, 8) is top right just like a short
// one.
TEST_F(BoardViewTest, TrailFollowsTheDirectionOfTheCaptureStep) {
    struct Case {
        int fromX, fromY, toX, toY;
        // Empty when the step has no diagonal direction, as within one column or on the spot; no
        // trail is shown then and the name goes unused.
        std::optional<TrailDirection> direction;
        std::string name;
    } cases[] = {
        {5, 5, 3, 3, TrailDirection::BottomLeft, "MulticaptureReward_Trail_2_BL"},
        {5, 5, 3, 7, TrailDirection::TopLeft, "MulticaptureReward_Trail_0_TL"},
        {5, 5, 7, 7, TrailDirection::TopRight, "MulticaptureReward_Trail_1_TR"},
        {5, 5, 7, 3, TrailDirection::BottomRight, "MulticaptureReward_Trail_3_BR"},
        {2, 2, 8, 8, TrailDirection::TopRight, "MulticaptureReward_Trail_1_TR"},
        {5, 5, 5, 7, std::nullopt, ""},
        {5, 5, 5, 5, std::nullopt, ""},
    };
    for (auto& c : cases) {
        auto direction = TrailTowards(c.fromX, c.fromY, c.toX, c.toY);
        EXPECT_EQ(direction, c.direction) << c.fromX << c.fromY << c.toX << c.toY;
        if (!direction)
            continue;
        // The trail belongs to the square the token lands on, not the one it leaves.
        SceneObject& landing = Slot(c.toX, c.toY);
        view_->ShowMultiReward(*direction, &landing);
        EXPECT_EQ(Overlays(landing, c.name).size(), 1u) << c.name;
        // Outlasts the trail's 3 seconds, so each case starts without the previous one's trail.
        Seconds(3.1);
    }
}

// The player picks the counter and the colour picks the sheet, independently of each other:
// Player2 with White shows the white sheet on the black card's counter. The frame is the count
// less one, held at 11, so 1 gives 0, 5 gives 4, and 12, 13 and 1000 all give 11.
TEST_F(BoardViewTest, CountersShowTheCapturesClampedToTheSheet) {
    struct Case {
        Players player;
        int count;
        ColorSelectionTypes colour;
        std::string tag, sheet;
        int frame;
    } cases[] = {
        {Players::Player1, 1, ColorSelectionTypes::White, "PlayerTokenCounterWhite",
         "Textures/tokenCounter_WHT_right2left", 0},
        {Players::Player2, 5, ColorSelectionTypes::Black, "PlayerTokenCounterBlack",
         "Textures/tokenCounter_BLK_left2right", 4},
        {Players::Player2, 12, ColorSelectionTypes::White, "PlayerTokenCounterBlack",
         "Textures/tokenCounter_WHT_right2left", 11},
        // More than the sheet holds (a damaged saved game) shows the full tray.
        {Players::Player1, 13, ColorSelectionTypes::Black, "PlayerTokenCounterWhite",
         "Textures/tokenCounter_BLK_left2right", 11},
        {Players::Player1, 1000, ColorSelectionTypes::White, "PlayerTokenCounterWhite",
         "Textures/tokenCounter_WHT_right2left", 11},
    };
    for (auto& c : cases) {
        view_->UpdateTokenCounter(c.player, c.count, c.colour);
        auto& image = CounterImage(c.tag);
        EXPECT_EQ(image.Sprite(), c.sheet) << c.count;
        EXPECT_EQ(image.Frame(), c.frame) << c.count;
    }
    // No captures, negative counts and other players change nothing.
    view_->UpdateTokenCounter(Players::Player1, 0, ColorSelectionTypes::Black);
    view_->UpdateTokenCounter(Players::Player1, -3, ColorSelectionTypes::Black);
    view_->UpdateTokenCounter(Players::None, 4, ColorSelectionTypes::Black);
    view_->UpdateTokenCounter(Players::Undefined, 4, ColorSelectionTypes::Black);
    // These are the values left by the last cases of the table. The ignored calls asked for black,
    // so a change of sheet would give them away.
    EXPECT_EQ(CounterImage("PlayerTokenCounterWhite").Sprite(),
              "Textures/tokenCounter_WHT_right2left");
    EXPECT_EQ(CounterImage("PlayerTokenCounterWhite").Frame(), 11);
    EXPECT_EQ(CounterImage("PlayerTokenCounterBlack").Frame(), 11);

    // With the tag gone the counter cannot be found, which must end in a log line and not in a
    // crash.
    engine::FindWithTag("PlayerTokenCounterBlack")->SetTag("");
    view_->UpdateTokenCounter(Players::Player2, 3, ColorSelectionTypes::Black);
    EXPECT_TRUE(Logged("Failed to find Object with tag: PlayerTokenCounterBlack"));
}

// The number shown is half of what remains up to the limit, rounded down and never below zero: at
// 11 it is (15 - 11) / 2 = 2, at 12 and 13 it is 1, and from 14 on it is 0.
TEST_F(BoardViewTest, DrawWarningShowsTheMovesLeftOnlyAboveTheWarningLimit) {
    // Defaults: the draw at 15 empty moves, the warning above 10.
    struct Case {
        int counter;
        // The order of the cases matters too: 3 after 17 must take an existing bubble away, and
        // the 12 after it must bring one back.
        const char* shown;  // null: no bubble
    } cases[] = {{10, nullptr}, {11, "2"}, {12, "1"},    {13, "1"}, {14, "0"},
                 {15, "0"},     {17, "0"}, {3, nullptr}, {12, "1"}};
    for (auto& c : cases) {
        // Unlike the mandatory-capture bubble, this one is there as soon as the call returns, so
        // it is checked before any frame runs.
        view_->UpdateInfoBubbles(false, Players::Player2, c.counter);
        const std::string* text = BubbleText("BubbleDrawWarning");
        EXPECT_EQ(view_->IsBubbleDrawWarningActive(), c.shown != nullptr) << c.counter;
        if (c.shown) {
            ASSERT_NE(text, nullptr) << c.counter;
            EXPECT_EQ(*text, c.shown) << c.counter;
            // A count of one also shows that repeated updates do not pile up bubbles on the card.
            EXPECT_EQ(Overlays(*cardWhite_, "BubbleDrawWarningWhite").size(), 1u);
        }
        Frames(1);
    }
    EXPECT_EQ(MovesLeftBeforeDraw(15, 11), 2);
    // Past the limit the result stays at zero and does not turn negative.
    EXPECT_EQ(MovesLeftBeforeDraw(15, 30), 0);
}

// Walks through one sequence of updates in which each step starts from the bubbles the step before
// has left, so the steps cannot be reordered.
TEST_F(BoardViewTest, MandatoryCaptureBubbleReplacesTheDrawWarning) {
    view_->UpdateInfoBubbles(false, Players::Player2, 12);
    ASSERT_TRUE(view_->IsBubbleDrawWarningActive());

    // The counter is still 12, enough for a draw warning by itself; the mandatory capture takes
    // precedence.
    view_->UpdateInfoBubbles(true, Players::Player2, 12);
    EXPECT_FALSE(view_->IsBubbleDrawWarningActive());
    // The bubble itself comes at the end of the frame.
    EXPECT_FALSE(view_->IsBubbleInfoActive());
    Frames(1);
    // Bubbles for Player2 sit on the white card and those for Player1 on the black one, the
    // reverse of the capture counters.
    EXPECT_EQ(view_->ActiveMandatoryInfo, Players::Player2);
    ASSERT_EQ(Overlays(*cardWhite_, "BubbleInfoWhite").size(), 1u);
    EXPECT_EQ(Tagged("BubbleInfo"), 1u);

    // The opponent's bubble goes to the other card, the previous one leaves.
    view_->UpdateInfoBubbles(true, Players::Player1, 0);
    Frames(1);
    EXPECT_EQ(view_->ActiveMandatoryInfo, Players::Player1);
    EXPECT_TRUE(Overlays(*cardWhite_, "BubbleInfoWhite").empty());
    EXPECT_EQ(Overlays(*cardBlack_, "BubbleInfoBlack").size(), 1u);

    // A moves-left bubble joins a mandatory-capture bubble already shown.
    view_->UpdateInfoBubbles(false, Players::Player2, 11);
    EXPECT_TRUE(view_->IsBubbleDrawWarningActive());
    // The one left is still Player1's: an update without a mandatory capture keeps it as long as
    // the draw warning applies.
    EXPECT_EQ(Tagged("BubbleInfo"), 1u);

    // Neither applies: both leave.
    view_->UpdateInfoBubbles(false, Players::Player1, 2);
    Frames(1);
    EXPECT_EQ(view_->ActiveMandatoryInfo, Players::None);
    EXPECT_EQ(Tagged("BubbleInfo") + Tagged("BubbleDrawWarning"), 0u);
    EXPECT_TRUE(Overlays(*cardBlack_, "BubbleInfoBlack").empty());

    // With animations off the indicator stands still.
    SetAnimations(false);
    view_->UpdateInfoBubbles(true, Players::Player2, 0);
    Frames(1);
    // The path starts below the bubble itself, and the preference is changed before the bubble is
    // made, so this looks at the state it was created in.
    SceneObject* indicator =
        engine::FindWithTag("BubbleInfo")
            ->FindChild("Container_MandatoryCaptureInfo/Image_MandatoryIndicator");
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->GetComponent<engine::Animator>()->Enabled());
}

TEST_F(BoardViewTest, BubbleFailuresAreLoggedAndChangeNothing) {
    // Takes away the anchor of Player2's bubbles; the tag stays empty for the rest of the test.
    cardWhite_->SetTag("");
    view_->UpdateInfoBubbles(false, Players::Player2, 12);
    EXPECT_TRUE(Logged("Failed to find Object with tag: PlayerContainerWhite"));
    EXPECT_TRUE(Logged("[BoardView] Empty move bubble could not be set up."));
    EXPECT_FALSE(view_->IsBubbleDrawWarningActive());

    // A moves-left bubble without a text.
    auto& broken = cardBlack_->CreateChild("Broken");
    broken.SetTag("BubbleDrawWarning");
    view_->UpdateInfoBubbles(false, Players::Player2, 12);
    EXPECT_TRUE(Logged("[BoardView] Text component for text bubble cannot be found."));
    EXPECT_TRUE(broken.Children().empty());

    // The card still cannot be found, so the delayed bubble never appears and the view must not
    // report one as active.
    view_->UpdateInfoBubbles(true, Players::Player2, 0);
    Frames(1);
    EXPECT_EQ(Tagged("BubbleInfo"), 0u);
    EXPECT_FALSE(view_->IsBubbleInfoActive());
}

// Crowning runs on a clock: no rays at 0.9 seconds, rays but still the plain face at 1.1, the
// king's face by 2.1 and no rays left by 2.7.
TEST_F(BoardViewTest, CrowningRaysThenTheKingsFace) {
    SceneObject& white = AddToken(2, 8, true);
    SceneObject& black = AddToken(7, 1, false);
    // Has no image, and so gets no rays; a null token is ignored as well.
    SceneObject& plain = Slot(5, 5).CreateChild("NoImage");
    view_->HighlightTokenAsKing(&white, Players::Player2, ColorSelectionTypes::White);
    view_->HighlightTokenAsKing(&black, Players::Player1, ColorSelectionTypes::White);
    view_->HighlightTokenAsKing(&plain, Players::Player1, ColorSelectionTypes::White);
    view_->HighlightTokenAsKing(nullptr, Players::Player1, ColorSelectionTypes::White);
    Seconds(0.9);
    EXPECT_TRUE(Overlays(white, "HighlightKingToken").empty());
    Seconds(0.2);
    EXPECT_EQ(Overlays(white, "HighlightKingToken").size(), 1u);
    EXPECT_EQ(Overlays(black, "HighlightKingToken").size(), 1u);
    EXPECT_TRUE(Overlays(plain, "HighlightKingToken").empty());
    // The rays are already showing, yet the face must not have changed; this pins the order of the
    // two steps.
    EXPECT_EQ(white.GetComponent<engine::Image>()->Sprite(), "Textures/MVP_token_WHT_256");
    Seconds(1.0);
    EXPECT_EQ(white.GetComponent<engine::Image>()->Sprite(), "Textures/mockUp_gamepieceKingWHT");
    // Both calls pass White as the colour, yet the black token crowned for Player1 gets the dark
    // king, so the colour argument alone does not decide the face.
    EXPECT_EQ(black.GetComponent<engine::Image>()->Sprite(), "Textures/mockUp_gamepieceKinkDRK");
    Seconds(0.6);
    EXPECT_TRUE(Overlays(white, "HighlightKingToken").empty());

    // A token taken off while it is being crowned is simply left alone.
    SceneObject& doomed = AddToken(4, 8, true);
    view_->HighlightTokenAsKing(&doomed, Players::Player2, ColorSelectionTypes::White);
    // Destroys the token before its rays are due at about 1 second, then waits beyond the times of
    // both the rays and the new face, so that each pending step meets a token that no longer
    // exists.
    Seconds(0.5);
    engine::Destroy(doomed);
    Seconds(2.0);
    EXPECT_TRUE(Slot(4, 8).Children().empty());
}

// Tests set the two answers directly and raise the event themselves, which lets them choose the
// moment at which a pending check reports.
class FakeGate : public VersionGate {
  public:
    bool IsInitialized() const override { return initialized; }
    bool IsValidForMultiplayer() const override { return valid; }
    engine::Event<bool>& OnMultiplayerValidation() override { return validation; }
    // False means that the check is still running; the answer in valid is not to be used until
    // this is true or the event arrives.
    bool initialized = false;
    bool valid = false;
    engine::Event<bool> validation;
};

// Adds the buttons that the view chooses between when it is given none.
class ButtonHighlightTest : public BoardViewTest {
  protected:
    // The view has already had its first frame when these buttons are created, so it has to look
    // them up when a highlight is asked for.
    ButtonHighlightTest() {
        multiplayer_ = &Button("ButtonNewGameMP");
        label_ = &multiplayer_->CreateChild("Label");
        label_->SetTag("ButtonNewLabel");
        fake_ = &Button("ButtonNewGameFake");
    }
    // The tag is what the view searches for; clearing it makes the button impossible to find while
    // the pointer here stays usable.
    SceneObject& Button(const std::string& tag) {
        auto& button = canvas_->CreateChild(tag);
        button.SetTag(tag);
        return button;
    }
    // Exactly one highlight counts as on, so two stacked on the same button would fail as well.
    static bool HighlightOn(const SceneObject& button) {
        return Overlays(button, "ButtonHighlight").size() == 1;
    }
    SceneObject* multiplayer_ = nullptr;
    SceneObject* label_ = nullptr;
    SceneObject* fake_ = nullptr;
    FakeGate gate_;
};

TEST_F(ButtonHighlightTest, AGivenButtonGetsOneHighlight) {
    SceneObject& rematch = Button("Rematch");
    view_->ShowButtonHighlight(&rematch);
    view_->ShowButtonHighlight(&rematch);
    // With no gate set, a call without a button would pick the fake one. Here a highlight already
    // exists, so nothing is added and the total stays at one.
    view_->ShowButtonHighlight(nullptr);
    EXPECT_TRUE(HighlightOn(rematch));
    EXPECT_EQ(Tagged("ButtonHighlight"), 1u);
}

TEST_F(ButtonHighlightTest, WithoutAButtonTheVersionGateChooses) {
    // No gate: online play counts as unavailable.
    view_->ShowButtonHighlight(nullptr);
    EXPECT_TRUE(HighlightOn(*fake_));
    // An existing highlight keeps a new one from being placed, so it is removed, and the frame
    // then clears it from the tree before the gate is tried.
    BoardView::DestroyAllWithTag("ButtonHighlight");
    Frames(1);

    view_->SetVersionGate(&gate_);
    gate_.initialized = true;
    gate_.valid = true;
    view_->ShowButtonHighlight(nullptr);
    ASSERT_TRUE(HighlightOn(*multiplayer_));
    // The label is moved from the button to the highlight that covers it, so its parent changes.
    EXPECT_EQ(label_->Parent(), Overlays(*multiplayer_, "ButtonHighlight")[0]);
}

// Although valid is already true, nothing may be highlighted while the gate is not initialised.
// The reported value decides: false lights the fake button even though the gate's own answer says
// otherwise.
TEST_F(ButtonHighlightTest, APendingCheckDecidesWhenItReports) {
    view_->SetVersionGate(&gate_);
    gate_.valid = true;
    view_->ShowButtonHighlight(nullptr);
    EXPECT_EQ(Tagged("ButtonHighlight"), 0u);
    gate_.validation.Raise(false);
    EXPECT_TRUE(HighlightOn(*fake_));
    // Only the first report counts.
    gate_.validation.Raise(true);
    EXPECT_FALSE(HighlightOn(*multiplayer_));

    BoardView::DestroyAllWithTag("ButtonHighlight");
    Frames(1);
    // The first report used up the earlier request, so a new call is needed before another report
    // can have an effect.
    view_->ShowButtonHighlight(nullptr);
    gate_.validation.Raise(true);
    EXPECT_TRUE(HighlightOn(*multiplayer_));

    // A valid check without the start button is logged.
    BoardView::DestroyAllWithTag("ButtonHighlight");
    Frames(1);
    multiplayer_->SetTag("");
    // With the check finished, the choice falls within the call and no report is needed.
    gate_.initialized = true;
    view_->ShowButtonHighlight(nullptr);
    EXPECT_TRUE(Logged("Failed to find button ?"));
    EXPECT_EQ(Tagged("ButtonHighlight"), 0u);
}

TEST_F(BoardViewTest, MissingAnchorsAreLogged) {
    // Only the tag goes; canvas_ still points to the object, so the test can confirm that no
    // transition was placed on it.
    canvas_->SetTag("");
    view_->ShowWinningTransition(5.0f);
    EXPECT_TRUE(Logged("Failed to find Object with tag: Canvas"));
    EXPECT_TRUE(Overlays(*canvas_, "TransitionWin").empty());
}

}  // namespace
}  // namespace ui::test
