#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/scene/ComponentRegistry.h"
#include "session/GameController.h"
#include "session/GameMode.h"
#include "session/Tag.h"
#include "settings/Storage.h"

namespace session::test {

// The main menu screen as the session sees it: remembers what it was told.
class FakeMainMenu : public engine::Component, public MainMenuView {
  public:
    void HideContinueButton(bool active) override {
        continueShown = active;
        ++calls;
    }
    bool continueShown = false;
    int calls = 0;
};

class FakeAccount : public AccountService {
  public:
    enum class Answer { AtOnce, Never };
    bool IsLoggedIn() const override { return loggedIn; }
    void Login() override {
        ++logins;
        if (answer == Answer::AtOnce)
            onLogin_.Raise(loggedIn);
    }
    bool AnyLinked() const override { return linked; }
    std::string DisplayName() const override { return "Tester"; }
    engine::Event<bool>& OnLogin() override { return onLogin_; }

    Answer answer = Answer::AtOnce;
    bool loggedIn = false;
    bool linked = false;
    int logins = 0;

  private:
    engine::Event<bool> onLogin_;
};

class FakeFriends : public FriendService {
  public:
    void StartUpdate() override {
        ++starts;
        if (throwOnStart)
            throw std::runtime_error("You are not logged in");
    }
    void StopUpdate() override {}
    void Invite(const std::string& id) override { invited.push_back(id); }
    void CancelAction(const std::string&) override {}
    engine::Event<bool>& OnInviteCanceled() override { return inviteCanceled; }
    int starts = 0;
    bool throwOnStart = false;
    std::vector<std::string> invited;
    engine::Event<bool> inviteCanceled;
};

// A ping that never finishes is a device without network.
class FakeNetwork : public NetworkProbe {
  public:
    void StartPing() override {}
    bool PingDone() const override { return answers; }
    int PingTime() const override { return answers ? 12 : -1; }
    bool Reachable() const override { return answers; }
    bool answers = false;
};

// Records the advert SDK start with the clock, and goes on to the menu as the real one does.
class FakeSdk : public SdkManager {
  public:
    explicit FakeSdk(engine::Runtime& runtime) : runtime_(runtime) {}
    void InitMobileUtilities() override {}
    void InitFirebase() override { calls.push_back("InitFirebase"); }
    void InitAppsflyer() override { calls.push_back("InitAppsflyer"); }
    bool FacebookInitialized() const override { return false; }
    void InitFacebook(std::function<void(bool)> done) override {
        calls.push_back("InitFacebook");
        done(facebookWorks);
    }
    void FacebookActivateApp() override { calls.push_back("FacebookActivateApp"); }
    void InitGameService() override { calls.push_back("InitGameService"); }
    void InitAATKit() override {
        calls.push_back("InitAATKit");
        aatkitAt = runtime_.Time();
        if (auto* controller = GameController::Instance())
            controller->LoadState(GameController::States::MainMenu);
    }
    bool ShowInterstitial() override { return showsAdvert; }
    bool ResultInterstitialDone() const override { return advertDone; }
    void ShowBanner() override { ++banners; }
    void HideBanner() override {}
    void LogGameEvent(const std::string& e, int, GameSetup) override { calls.push_back(e); }
    void LogGenericEvent(const std::string& e) override { calls.push_back(e); }
    void LogProfileEvent(const std::string& e, const std::string& s) override {
        calls.push_back(e + "_" + s);
    }
    void LogTimeTracking(const std::string& e) override { calls.push_back(e); }

    std::vector<std::string> calls;
    double aatkitAt = -1.0;
    bool facebookWorks = true;
    bool showsAdvert = false;
    bool advertDone = true;
    int banners = 0;

  private:
    engine::Runtime& runtime_;
};

class FakePopups : public SessionPopups {
  public:
    void ShowNewPlayerBoarding(GameMode&) override { ++boardings; }
    int boardings = 0;
};

// A runtime over a private assets folder with plain scenes of every state, and the two
// controllers on a persistent object as the program creates them. Frames are 1/60 s.
class SessionFixture : public ::testing::Test {
  protected:
    using States = GameController::States;
    static constexpr double kFrame = 1.0 / 60.0;

    SessionFixture()
        : assets_(std::filesystem::temp_directory_path() /
                  ("session-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          logs_([this](engine::LogLevel, std::string_view line) {
              lines_.push_back({runtime_.Time(), std::string(line)});
          }) {
        std::filesystem::remove_all(assets_);
        engine::Resources::Get().SetRoot(assets_);
        engine::RegisterBuiltinComponents();
        engine::ComponentRegistry::Instance().Register<FakeMainMenu>("FakeMainMenu");
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        WriteScenes();
        settings::Storage::Load(assets_);
    }
    ~SessionFixture() override { std::filesystem::remove_all(assets_); }

    void WriteAsset(const std::string& path, const std::string& json) {
        auto file = assets_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << json;
    }
    void WriteScenes() {
        WriteAsset("Settings/Storage.json", R"({"LoadingScene": "LoadingScreen",
            "MainMenuScene": "MainMenu", "GameScene": "Game", "ResultScene": "Result",
            "TransitionScene": "Transition", "FirstBoarding": 3, "BoardingCheck": 10})");
        for (const char* name : {"LoadingScreen", "Game", "Result"})
            WriteAsset(std::string("Scenes/") + name + ".json",
                       R"({"objects": [{"name": "Canvas", "tag": "Canvas"}]})");
        WriteAsset("Scenes/MainMenu.json",
                   R"({"objects": [{"name": "Canvas", "tag": "Canvas",
                                    "components": [{"type": "FakeMainMenu"}]}]})");
        WriteAsset("Scenes/Transition.json", R"({"objects": [
            {"name": "TransitionFadeOut", "tag": "TransitionFadeOut", "children": [
              {"name": "Panel", "tag": "TransitionPanel",
               "components": [{"type": "Animator", "parameters": {"isDead": false}}]}]}]})");
    }

    // Creates the controllers; the services not set in `services` are the offline stand-ins.
    void StartSession(SessionServices services = {}) {
        auto root = std::make_unique<engine::SceneObject>("GameController");
        root->SetTag(Tag::GAME_CONTROLLER);
        engine::SceneObject& object = runtime_.Scenes().Persistent().AddRoot(std::move(root));
        controller_ = &object.AddComponent<GameController>();
        mode_ = &object.AddComponent<GameMode>();
        mode_->SetServices(std::move(services));
        mode_->SetPersistentDataPath(assets_);
        controller_->GameLogic = mode_->Handle<GameMode>();
        mode_->GameControl = controller_->Handle<GameController>();
    }

    // One frame; a running search of the computer is waited for first, so that it costs no
    // simulated time however long it takes on this machine.
    void Frame() {
        if (mode_)
            while (mode_->computer.AITask.Id() != 0 && !mode_->computer.AITask.WorkFinished())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        runtime_.Frame(kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Steps frames until the condition holds; false after `seconds` of simulated time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const double end = runtime_.Time() + seconds;
        while (!done()) {
            if (runtime_.Time() > end)
                return false;
            Frame();
        }
        return true;
    }
    bool InState(States state) const {
        return controller_->ActiveState() == state && controller_->PendingState() == States::None;
    }
    // Runs the start-up until the main menu is shown.
    void ReachMainMenu() {
        ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    }

    // One match from the menu to its end (a draw), the result screen and back.
    void PlayMatch() {
        mode_->ActionStartNewGame();
        ASSERT_TRUE(RunUntil([&] { return InState(States::Game); }));
        Frames(1);
        mode_->winner = rules::GameEnd::Draw;
        ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
        mode_->ActionGoHome(true);
        ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
        Frames(1);
    }

    int CountLogged(const std::string& text) const {
        int n = 0;
        for (auto& [t, l] : lines_)
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }
    // The simulated time the first line holding the text was logged at; -1 when never.
    double LoggedAt(const std::string& text) const {
        for (auto& [t, l] : lines_)
            if (l.find(text) != std::string::npos)
                return t;
        return -1.0;
    }
    FakeMainMenu* Menu() {
        engine::SceneObject* canvas = runtime_.Scenes().FindWithTag("Canvas");
        return canvas ? canvas->GetComponent<FakeMainMenu>() : nullptr;
    }

    std::filesystem::path assets_;
    std::vector<std::pair<double, std::string>> lines_;
    engine::Runtime runtime_;
    // After the runtime, so that it goes first: nothing is recorded while the runtime shuts down.
    engine::LogSinkScope logs_;
    GameController* controller_ = nullptr;
    GameMode* mode_ = nullptr;
};

}  // namespace session::test
