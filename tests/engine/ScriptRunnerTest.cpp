/*
 * Tests the text scripts that drive the program: parsing into commands, then running them one tick
 * per frame against a live runtime. Commands tap, press, type, send events and wait for log lines,
 * going through the same input and event objects as a player. A script ends by quitting, with exit
 * code 0 on success or 1 and a failure text naming the script line. Parse errors are checked apart
 * from run failures, since they appear before anything runs.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/ScriptRunner.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"

namespace engine::test {
namespace {

class ScriptRunnerTest : public EngineFixture {
  protected:
    // Runs the script to its end (at most 100 simulated seconds).
    void Run(const std::string& text) {
        std::string error;
        auto commands = ScriptRunner::Parse(text, error);
        // A failed assertion here leaves Run but not the calling test, which goes on with whatever
        // runner_ held before.
        ASSERT_TRUE(commands) << error;
        // Screenshots are not drawn: the callback records the file name and reports success. The
        // runner is a member so that tests can read its failure after the run.
        runner_ = std::make_unique<ScriptRunner>(*commands, runtime_, [&](const std::string& f) {
            shots_.push_back(f);
            return true;
        });
        // 6000 frames at 60 per second make the 100 seconds. The limit stops a script that never
        // quits from hanging the test.
        for (int i = 0; i < 6000 && !runtime_.QuitRequested(); ++i) {
            runner_->Tick();
            runtime_.Frame(kFrame);
        }
    }
    // Runs the script in a runtime of its own (quit state is per runtime), over the scene when
    // one is named; the failure it ended with.
    static std::string FailureOf(const std::string& script, const char* scene = nullptr) {
        Runtime fresh;
        if (scene) {
            // The load completes during a frame, so one is run before the script starts looking
            // for objects.
            fresh.Scenes().LoadScene(scene);
            fresh.Frame(kFrame);
        }
        std::string error;
        auto commands = ScriptRunner::Parse(script, error);
        // An ASSERT can't be used in a function that returns a value, so a parse error is recorded
        // and returned by hand.
        EXPECT_TRUE(commands) << error;
        if (!commands)
            return error;
        // No screenshot callback is given, so scripts run through here must not take screenshots.
        ScriptRunner runner(*commands, fresh, nullptr);
        // Up to 10 simulated seconds, well above the 0.5 second timeout used by the scripts here.
        for (int i = 0; i < 600 && !fresh.QuitRequested(); ++i) {
            runner.Tick();
            fresh.Frame(kFrame);
        }
        EXPECT_EQ(fresh.ExitCode(), 1);
        return runner.Failure();
    }
    std::unique_ptr<ScriptRunner> runner_;
    std::vector<std::string> shots_;
};

TEST_F(ScriptRunnerTest, LongWaitsThatMeanUntilTheEndStillParse) {
    std::string error;
    // The second value lies just under the limit of 1000000000 and a double holds it exactly, so
    // plain equality works. The third has no digit before the point.
    auto script = ScriptRunner::Parse("wait 1000000\nwait 999999999.5\nwait .25\n", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ((*script)[0].seconds, 1000000);
    EXPECT_EQ((*script)[1].seconds, 999999999.5);
    EXPECT_EQ((*script)[2].seconds, 0.25);
}

TEST_F(ScriptRunnerTest, ParseErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 1\ntpa object X", "line 2: unknown command \"tpa\""},
        {"wait soon", "line 1: wait needs a number of seconds"},
        {"wait 1e300", "line 1: wait takes plain digits below 1000000000 seconds, not 1e300"},
        {"wait inf", "line 1: wait takes plain digits below 1000000000 seconds, not inf"},
        {"wait 1e999", "line 1: wait takes plain digits below 1000000000 seconds, not 1e999"},
        {"wait 1000000000",
         "line 1: wait takes plain digits below 1000000000 seconds, not "
         "1000000000"},
        {"wait -1", "line 1: wait takes plain digits below 1000000000 seconds, not -1"},
        {"tap button X", "line 1: tap needs object, token or square"},
        {"tap token", "line 1: tap token needs a target"},
        {"expect-log \"open", "line 1: missing closing quote"},
        {"# note\n\nquit now", "line 3: quit takes nothing after it"},
        {"type", "line 1: type needs a path and a text"},
        {"type Canvas/Input \"open", "line 1: missing closing quote"},
        {"press square", "line 1: press square needs a target"},
        {"release knob X", "line 1: release needs object, token or square"},
        {"key Esc",
         "line 1: key needs Escape, Enter, Backspace, Left, Right, Home, End, F11, Alt+Enter or "
         "Ctrl+Z"},
        {"key",
         "line 1: key needs Escape, Enter, Backspace, Left, Right, Home, End, F11, Alt+Enter or "
         "Ctrl+Z"},
        {"send Debug Draw", "line 1: send needs one event name"},
        {"drop  ", "line 1: drop needs a file path"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ScriptRunner::Parse(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The last word is the timeout and everything before it is the text, so the unquoted "a b 3"
    // gives "a b" and 3 seconds.
    auto ok = ScriptRunner::Parse("wait-until-log \"Ping Result: 10\" 2.5\nwait-until-log a b 3\n",
                                  error);
    ASSERT_TRUE(ok);
    EXPECT_EQ((*ok)[0].text, "Ping Result: 10");
    EXPECT_DOUBLE_EQ((*ok)[0].seconds, 2.5);
    EXPECT_EQ((*ok)[1].text, "a b");
    EXPECT_DOUBLE_EQ((*ok)[1].seconds, 3);
}

TEST_F(ScriptRunnerTest, TapsWaitsAndExpectations) {
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Button_Play", "components": [{"type": "Button"}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    // The click writes the log line that the script waits for, which ties the tap to a visible
    // result.
    auto sub =
        runtime_.Scenes().Find("Canvas/Button_Play")->GetComponent<Button>()->onClick.Subscribe([] {
            Log::Info("play pressed");
        });
    // Teaches the runner the target kind "square", with C3 standing for the play button. Other
    // squares resolve to nothing, which would fail the script.
    ScriptTargets::Instance().Register("square", [&](std::string_view xy) {
        return xy == "C3" ? runtime_.Scenes().Find("Canvas/Button_Play") : nullptr;
    });
    Run("wait 0.5\ntap object Canvas/Button_Play\nwait-until-log play pressed 1\n"
        "tap square C3\nexpect-log play pressed\nscreenshot shot.png\nquit\n");
    // The registry is shared by the whole process, and the callback refers to this test's fixture,
    // so it must go before the test ends.
    ScriptTargets::Instance().Unregister("square");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    EXPECT_EQ(runtime_.ExitCode(), 0);
    EXPECT_EQ(shots_, std::vector<std::string>{"shot.png"});
    EXPECT_GE(runtime_.Time(), 0.5);
}

TEST_F(ScriptRunnerTest, PointerKeysAndEventsGoThroughTheInputAsAPlayersWould) {
    // Two screens' back buttons, the popup's drawn over the screen's: Escape takes the top one.
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Button_Play", "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [0, 0],
         "size": [200, 200]}, "components": [{"type": "Button"}]},
        {"name": "Button_Back", "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [400, 0],
         "size": [200, 200]}, "components": [{"type": "EscapeKey"}, {"type": "Button"}]},
        {"name": "Popup", "children": [{"name": "Button_Cancel", "rect": {"anchor": "topLeft",
         "pivot": [0, 0], "pos": [400, 400], "size": [200, 200]},
         "components": [{"type": "EscapeKey"}, {"type": "Button"}]}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    std::vector<std::string> clicks;
    std::vector<Subscription> subs;
    // The path is captured by value, because the loop variable is gone by the time a click
    // arrives.
    for (const char* path :
         {"Canvas/Button_Play", "Canvas/Button_Back", "Canvas/Popup/Button_Cancel"})
        subs.push_back(runtime_.Scenes().Find(path)->GetComponent<Button>()->onClick.Subscribe(
            [&clicks, path] { clicks.emplace_back(path); }));
    int debugDraws = 0;
    subs.push_back(runtime_.GetUiEvents().Listen("DebugDraw", [&] { ++debugDraws; }));
    std::vector<std::string> dropped;
    subs.push_back(runtime_.GetInput().fileDropped.Subscribe(
        [&dropped](const std::string& path) { dropped.push_back(path); }));
    // The first press and release meet on the play button. The second pair starts there but ends
    // on the back button and must click neither. Escape then goes to the popup's cancel button.
    Run("move object Canvas/Button_Back\nwait 0.1\n"
        "press object Canvas/Button_Play\nrelease object Canvas/Button_Play\n"
        "press object Canvas/Button_Play\nrelease object Canvas/Button_Back\n"
        "key Escape\nwait 0.1\nsend DebugDraw\ndrop games/a game.pdn\nwait 0.1\nquit\n");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    // The space in the file name survives without quotes, as drop takes the rest of the line as
    // its path.
    EXPECT_EQ(dropped, std::vector<std::string>{"games/a game.pdn"});
    // The press and release on the play button tap it; a release elsewhere taps nothing.
    EXPECT_EQ(clicks,
              (std::vector<std::string>{"Canvas/Button_Play", "Canvas/Popup/Button_Cancel"}));
    EXPECT_EQ(debugDraws, 1);
    // With the popup inactive its cancel button no longer takes Escape, and the key falls to the
    // back button below.
    runtime_.Scenes().Find("Canvas/Popup")->SetActive(false);
    runtime_.GetInput().KeyPress(Key::Escape);
    Frames(1);
    EXPECT_EQ(clicks.back(), "Canvas/Button_Back");
}

TEST_F(ScriptRunnerTest, HoverFollowsThePointerAndKnowsWhetherAClickWouldDoSomething) {
    // With the anchor at the top left and a zero pivot, rectangle and pointer coordinates agree.
    // Live covers x 0 to 200 and Greyed 400 to 600, so (500, 100) hits Greyed and (900, 900) hits
    // nothing.
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Live", "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [0, 0],
         "size": [200, 200]}, "components": [{"type": "Button"}]},
        {"name": "Greyed", "rect": {"anchor": "topLeft", "pivot": [0, 0], "pos": [400, 0],
         "size": [200, 200]}, "components": [{"type": "Button", "interactable": false}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    Input& input = runtime_.GetInput();
    struct Case {
        Vec2 at;
        const char* hovered;  // none: nothing
        bool clickable;
    } cases[] = {
        {{100, 100}, "Live", true}, {{500, 100}, "Greyed", false}, {{900, 900}, nullptr, false}};
    for (const Case& c : cases) {
        input.PointerMove(c.at);
        Frames(1);
        // No hovered object and no expected name both become an empty string, which lets one
        // comparison serve all cases. The disabled button still counts as hovered, just not as
        // clickable.
        EXPECT_EQ(input.Hovered() ? input.Hovered()->Name() : std::string(),
                  c.hovered ? c.hovered : "");
        EXPECT_EQ(input.HoverClickable(), c.clickable) << c.at.x;
    }
    // While a button is held nothing is hovered; the release over it hovers it again.
    input.PointerDown({100, 100});
    Frames(1);
    EXPECT_EQ(input.Hovered(), nullptr);
    input.PointerUp({100, 100});
    Frames(1);
    EXPECT_TRUE(input.HoverClickable());
}

TEST_F(ScriptRunnerTest, FailuresEndWithTheReason) {
    struct Case {
        const char* script;
        // These scripts all parse; they fail when the command runs. The second line of the third
        // script is the one at fault, and its message says so. The "token" case relies on no
        // target of that kind being registered in the process.
        const char* failure;
    } cases[] = {
        {"wait-until-log never 0.5", "line 1: timed out after 0.5 s waiting for log \"never\""},
        {"expect-log nothing", "line 1: expected log line not found: \"nothing\""},
        {"wait 0.1\ntap object Nope/Button", "line 2: no object at Nope/Button"},
        {"tap token C3", "line 1: nothing resolves \"tap token\" yet"},
        {"type Nope/Input Ana", "line 1: no input field at Nope/Input"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FailureOf(c.script), c.failure);
}

TEST_F(ScriptRunnerTest, TypeEntersTextAsAPlayerWouldAndNeverLogsIt) {
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Input_Name", "components": [{"type": "InputField", "characterLimit": 5}]},
        {"name": "Input_Pass", "components": [{"type": "InputField", "password": true}]},
        {"name": "Off", "active": false, "components": [{"type": "InputField"}]},
        {"name": "Label", "components": [{"type": "Text"}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    Run("type Canvas/Input_Name Jürgen_42\ntype Canvas/Input_Pass \"top secret 1\"\nquit\n");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    auto value = [&](const char* path) {
        return runtime_.Scenes().Find(path)->GetComponent<InputField>()->Value();
    };
    // "Jürge" is five characters but six bytes in UTF-8, so the limit counts characters.
    EXPECT_EQ(value("Canvas/Input_Name"), "Jürge");  // the field's limit holds
    EXPECT_EQ(value("Canvas/Input_Pass"), "top secret 1");
    EXPECT_EQ(runtime_.GetInput().Focus(), nullptr);  // the edit ended
    // Typed text may be a password, so no log line may contain it, not even one about the command
    // itself.
    EXPECT_EQ(CountLogged("top secret"), 0);

    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"type Canvas/Nope text", "line 1: no input field at Canvas/Nope"},
        {"type Canvas/Label text", "line 1: no input field at Canvas/Label"},
        {"type Canvas/Off text", "line 1: Canvas/Off is inactive or takes no input"},
    };
    for (auto& c : cases)
        EXPECT_EQ(FailureOf(c.script, "Start"), c.failure);
}

TEST_F(ScriptRunnerTest, TypesIntoATextEntry) {
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Input_Name", "components": [{"type": "InputField"}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    // Without quotes the text runs to the end of the line, so the space between the two words is
    // kept.
    Run("type Canvas/Input_Name Ana Lima\nquit\n");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    EXPECT_EQ(runtime_.Scenes().Find("Canvas/Input_Name")->GetComponent<InputField>()->Value(),
              "Ana Lima");
}

}  // namespace
}  // namespace engine::test
