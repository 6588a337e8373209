/*
 * Checks tweens and the Animator by stepping the fixture's runtime a set number of frames and
 * reading the scene objects back. Sixty frames make one second, so each frame count places a check
 * before, at or after the end of an animation. The tween tests start their tweens through the
 * runtime's tween list, whose count must fall to zero once they have ended or been stopped. The
 * Animator test instead loads a scene from JSON and changes state through a parameter.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/widgets/Animator.h"
#include "engine/widgets/Image.h"

namespace engine::test {
namespace {

using TweenTest = EngineFixture;

TEST_F(TweenTest, TweensEndExactlyAtTheirEndValues) {
    auto& o = runtime_.Scenes().CreateScene("S").AddRoot(std::make_unique<SceneObject>("O"));
    Image& image = o.AddComponent<Image>();
    image.SetColor({1, 0, 0, 1});
    auto& tweens = runtime_.GetTweens();
    bool moved = false;
    TweenOptions opt = Eased(Easing::OutCubic);
    opt.name = "MoveToken";
    opt.onComplete = [&] { moved = true; };
    tweens.Move(o, {100, -50}, 0.6f, opt);
    tweens.Fade(o, 0.25f, 0.3f, Eased(Easing::InOutSine));
    tweens.Colour(image, {0, 0, 1, 0.5f}, 1.0f);
    Frames(18);  // 0.3 s
    // The fade lasts exactly these 18 frames, so its end value must already be reached.
    EXPECT_FLOAT_EQ(o.Opacity(), 0.25f);
    EXPECT_FALSE(moved);
    // OutCubic at half time gives 1 - 0.5³ = 0.875, which puts x near 87.5.
    EXPECT_GT(o.Position().x, 50.0f);  // ease-out: past halfway at half time
    Frames(60);
    EXPECT_TRUE(moved);
    EXPECT_EQ(o.Position(), (Vec2{100, -50}));
    EXPECT_EQ(image.GetColor(), (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, KilledByNameAndStoppedWithTheTarget) {
    auto& scene = runtime_.Scenes().CreateScene("S");
    auto& a = scene.AddRoot(std::make_unique<SceneObject>("A"));
    auto& b = scene.AddRoot(std::make_unique<SceneObject>("B"));
    TweenOptions named;
    named.name = "slide";
    runtime_.GetTweens().Move(a, {100, 0}, 1.0f, named);
    runtime_.GetTweens().Move(b, {100, 0}, 1.0f);
    Frames(30);
    runtime_.GetTweens().Kill("slide");
    // Read after the kill: the tween must leave the object where it was, neither jumping to its
    // end nor going back.
    float stoppedAt = a.Position().x;
    runtime_.Scenes().Destroy(b);
    // With the first 30 frames this makes 1.5 s, longer than either tween would have run, so a
    // survivor would have moved the object.
    Frames(60);
    EXPECT_FLOAT_EQ(a.Position().x, stoppedAt);
    EXPECT_EQ(runtime_.GetTweens().Count(), 0u);
}

TEST_F(TweenTest, EasingNames) {
    EXPECT_EQ(ParseEasing("outCubic"), Easing::OutCubic);
    EXPECT_EQ(ParseEasing("inOutBack"), Easing::InOutBack);
    EXPECT_FALSE(ParseEasing("cubicOut"));
    // The loop relies on OutElastic being the last enumerator; an easing added after it would not
    // be visited.
    for (int e = 0; e <= static_cast<int>(Easing::OutElastic); ++e) {
        EXPECT_FLOAT_EQ(Ease(static_cast<Easing>(e), 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(Ease(static_cast<Easing>(e), 1.0f), 1.0f);
    }
}

TEST_F(TweenTest, AnimatorParameterDrivesTheFadeOut) {
    WriteAsset("Scenes/Transition", R"({"objects": [{"name": "Panel", "tag": "TransitionPanel",
        "components": [{"type": "Animator", "parameters": {"isDead": false}, "initial": "In",
          "states": {
            "In": {"duration": 0.5, "tracks": [{"property": "opacity", "keys": [[0, 0], [0.5, 1]]}]},
            "Out": {"duration": 1.0, "next": "Gone",
                    "tracks": [{"property": "opacity", "keys": [[0, 1], [1, 0]], "easing": "inQuad"}]},
            "Gone": {"tracks": [{"property": "active", "keys": [[0, false]]}]}
          },
          "transitions": [{"from": "*", "to": "Out", "when": {"isDead": true}}]}]}]})");
    runtime_.Scenes().LoadScene("Transition");
    Frames(1);
    SceneObject* panel = runtime_.Scenes().FindWithTag("TransitionPanel");
    Animator* animator = panel->GetComponent<Animator>();
    // One second is twice the length of "In". That state names no next one, so it stays current
    // and holds its last key.
    Frames(60);
    EXPECT_EQ(animator->CurrentState(), "In");
    EXPECT_FLOAT_EQ(panel->Opacity(), 1.0f);
    animator->SetBool("isDead", true);
    // Half of "Out" with inQuad gives 0.5² = 0.25 of the way from 1 to 0, an opacity near 0.75.
    Frames(30);
    EXPECT_EQ(animator->CurrentState(), "Out");
    EXPECT_GT(panel->Opacity(), 0.5f);  // ease-in: slow start
    // 62 frames in all, two more than the one second "Out" lasts, so "Gone" has been entered and
    // has switched the panel off.
    Frames(32);
    EXPECT_EQ(animator->CurrentState(), "Gone");
    EXPECT_FALSE(panel->ActiveSelf());
}

}  // namespace
}  // namespace engine::test
