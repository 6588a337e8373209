#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/ScriptRunner.h"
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
        ASSERT_TRUE(commands) << error;
        runner_ = std::make_unique<ScriptRunner>(*commands, runtime_, [&](const std::string& f) {
            shots_.push_back(f);
            return true;
        });
        for (int i = 0; i < 6000 && !runtime_.QuitRequested(); ++i) {
            runner_->Tick();
            runtime_.Frame(kFrame);
        }
    }
    std::unique_ptr<ScriptRunner> runner_;
    std::vector<std::string> shots_;
};

TEST_F(ScriptRunnerTest, LongWaitsThatMeanUntilTheEndStillParse) {
    std::string error;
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
        {"type Canvas/Input_Name", "line 1: type needs an object and a text"},
        {"expect-log \"open", "line 1: missing closing quote"},
        {"# note\n\nquit now", "line 3: quit takes nothing after it"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ScriptRunner::Parse(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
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
    auto sub =
        runtime_.Scenes().Find("Canvas/Button_Play")->GetComponent<Button>()->onClick.Subscribe([] {
            Log::Info("play pressed");
        });
    ScriptTargets::Instance().Register("square", [&](std::string_view xy) {
        return xy == "C3" ? runtime_.Scenes().Find("Canvas/Button_Play") : nullptr;
    });
    Run("wait 0.5\ntap object Canvas/Button_Play\nwait-until-log play pressed 1\n"
        "tap square C3\nexpect-log play pressed\nscreenshot shot.png\nquit\n");
    ScriptTargets::Instance().Unregister("square");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    EXPECT_EQ(runtime_.ExitCode(), 0);
    EXPECT_EQ(shots_, std::vector<std::string>{"shot.png"});
    EXPECT_GE(runtime_.Time(), 0.5);
}

TEST_F(ScriptRunnerTest, FailuresEndWithTheReason) {
    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"wait-until-log never 0.5", "line 1: timed out after 0.5 s waiting for log \"never\""},
        {"expect-log nothing", "line 1: expected log line not found: \"nothing\""},
        {"wait 0.1\ntap object Nope/Button", "line 2: no object at Nope/Button"},
        {"tap token C3", "line 1: nothing resolves \"tap token\" yet"},
        {"type Nope/Input Ana", "line 1: no text entry at Nope/Input"},
    };
    for (auto& c : cases) {
        Runtime fresh;  // quit state is per runtime
        std::string error;
        auto commands = ScriptRunner::Parse(c.script, error);
        ASSERT_TRUE(commands);
        ScriptRunner runner(*commands, fresh, nullptr);
        for (int i = 0; i < 600 && !fresh.QuitRequested(); ++i) {
            runner.Tick();
            fresh.Frame(kFrame);
        }
        EXPECT_EQ(runner.Failure(), c.failure);
        EXPECT_EQ(fresh.ExitCode(), 1);
    }
}

TEST_F(ScriptRunnerTest, TypesIntoATextEntry) {
    WriteAsset("Scenes/Start", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Input_Name", "components": [{"type": "InputField"}]}]}]})");
    runtime_.Scenes().LoadScene("Start");
    Frames(1);
    Run("type Canvas/Input_Name Ana Lima\nquit\n");
    EXPECT_FALSE(runner_->Failed()) << runner_->Failure();
    EXPECT_EQ(runtime_.Scenes().Find("Canvas/Input_Name")->GetComponent<InputField>()->Value(),
              "Ana Lima");
}

}  // namespace
}  // namespace engine::test
