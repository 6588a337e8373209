/*
 * Checks how the stored sound setting controls clip playback and the mute state of the audio
 * output. The fixture points the global preference store at a file and gives the runtime a
 * recorder that appends each requested clip to plays_. Tests then start a controller, change the
 * setting or raise events, and compare plays_, the output's state and the file. Preferences that a
 * controller should find must be set before StartController, which runs its first frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/PreferenceStore.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "ui/sound/SoundController.h"

namespace ui::test {
namespace {

// Records what is asked of the audio output, and whether it was muted then.
class RecordingAudio : public engine::Audio {
  public:
    struct Play {
        std::string clip;
        bool muted;
    };
    // The runtime owns the recorder, so the list lives in the test and is held by reference. Tests
    // can read it without reaching into the audio object.
    explicit RecordingAudio(std::vector<Play>& plays) : plays_(plays) {}
    // The mute state is copied at the moment of the call, so unmuting later does not alter entries
    // already recorded.
    void PlayOneShot(const std::string& clip) override { plays_.push_back({clip, muted_}); }

  private:
    std::vector<Play>& plays_;
};

class SoundControllerTest : public engine::test::EngineFixture {
  protected:
    // The directory is created before the store is installed, so that a first write to the file
    // has somewhere to go.
    SoundControllerTest() : prefsFile_(assets_ / "data" / "prefs.json") {
        std::filesystem::create_directories(prefsFile_.parent_path());
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>(prefsFile_));
        runtime_.SetAudio(std::make_unique<RecordingAudio>(plays_));
    }
    // Swaps in a store built without this test's path, so later code does not go on using its
    // file.
    ~SoundControllerTest() override {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
    }
    engine::SceneObject& NewObject(const std::string& name) {
        // The first call creates the scene and later calls reuse it, so all objects of one test
        // share a scene.
        if (!scene_)
            scene_ = &runtime_.Scenes().CreateScene("Test");
        return scene_->AddRoot(std::make_unique<engine::SceneObject>(name));
    }
    SoundController& StartController() {
        auto& sound = NewObject("Sound").AddComponent<SoundController>();
        Frames(1);
        return sound;
    }
    engine::Audio& audio() { return runtime_.GetAudio(); }
    // The setting as the next run reads it from the file.
    int StoredOnDisk() const {
        // A fresh store reads the file itself instead of the installed store's memory. The default
        // -1 tells a missing key from a stored 0 or 1.
        return engine::PreferenceStore(prefsFile_).GetInt(SoundController::SFX_SETTING_KEY, -1);
    }

    std::filesystem::path prefsFile_;
    std::vector<RecordingAudio::Play> plays_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(SoundControllerTest, FirstStartStoresSoundOnAndClipsPlay) {
    // Nothing is stored yet, so the setting reads as off. Starting the controller writes 1, which
    // the following checks see both in the store and on disk.
    EXPECT_FALSE(SoundController::GetSoundSetting());
    SoundController& sound = StartController();
    EXPECT_TRUE(SoundController::GetSoundSetting());
    EXPECT_EQ(StoredOnDisk(), 1);
    EXPECT_FALSE(audio().Muted());
    EXPECT_EQ(audio().Volume(), 1.0f);
    sound.PlaySFXMove();
    sound.PlaySFXGameEndWin();
    ASSERT_EQ(plays_.size(), 2u);
    EXPECT_EQ(plays_[0].clip, "Sounds/SFX_Move");
    EXPECT_EQ(plays_[1].clip, "Sounds/SFX_GameEndWin");
}

TEST_F(SoundControllerTest, SoundOffIsStoredMutesTheToolkitAndPlaysNothing) {
    SoundController& sound = StartController();
    sound.SetSfxSetting(false);
    EXPECT_TRUE(Logged("[Sound Controller] Setting set to 0"));
    EXPECT_EQ(StoredOnDisk(), 0);
    EXPECT_FALSE(SoundController::GetSoundSetting());
    EXPECT_TRUE(audio().Muted());
    EXPECT_EQ(audio().Volume(), 0.0f);
    sound.PlaySFXSelect();
    sound.PlaySFXCapture(42);
    EXPECT_TRUE(plays_.empty());
    // A button's own click sound reaches the output muted.
    auto& button = NewObject("Button").AddComponent<engine::Button>();
    button.Configure(nlohmann::json{{"clickSound", "Sounds/SFX_ButtonPress"}});
    Frames(1);
    button.Click();
    ASSERT_EQ(plays_.size(), 1u);
    EXPECT_TRUE(plays_[0].muted);

    sound.SetSfxSetting(true);
    EXPECT_TRUE(Logged("[Sound Controller] Setting set to 1"));
    EXPECT_FALSE(audio().Muted());
    EXPECT_EQ(audio().Volume(), 1.0f);
}

TEST_F(SoundControllerTest, ALaterRunStartsWithTheStoredSetting) {
    // Stored before the controller starts, so this shows that the first-start default of 1 is not
    // written over an existing 0.
    engine::PreferenceStore::Get().SetInt(SoundController::SFX_SETTING_KEY, 0);
    SoundController& sound = StartController();
    EXPECT_EQ(sound.sfxSetting, 0);
    EXPECT_TRUE(audio().Muted());
    sound.PlaySFXGameStart();
    EXPECT_TRUE(plays_.empty());
}

TEST_F(SoundControllerTest, EventsAndInterfaceTriggersPlayTheirClips) {
    SoundController& sound = StartController();
    engine::Event<int> captured;
    engine::Event<> started;
    // PlayOn accepts events with and without an argument. Raising captured with 7 passes that
    // number to PlaySFXCapture, and the clip recorded is still Sounds/SFX_Capture.
    sound.PlayOn(captured, &SoundController::PlaySFXCapture);
    sound.PlayOn(started, &SoundController::PlaySFXGameStart);
    captured.Raise(7);
    started.Raise();

    engine::SceneObject& button = NewObject("Button");
    auto& b = button.AddComponent<engine::Button>();
    // Settings come before the component joins its object, as from a scene file.
    auto trigger = [](const char* setting) {
        auto t = std::make_unique<SoundTriggerManager>();
        t->Configure(nlohmann::json{{setting, true}});
        return t;
    };
    button.AddComponent(trigger("onClick"));
    engine::SceneObject& overlay = NewObject("Overlay");
    // Hidden before the trigger is added, so that joining the object does not already count as
    // being enabled.
    overlay.SetActive(false);
    overlay.AddComponent(trigger("onEnable"));
    Frames(1);
    b.Click();
    // Shown and hidden again before a frame passes: no sound.
    overlay.SetActive(true);
    overlay.SetActive(false);
    Frames(1);
    overlay.SetActive(true);
    Frames(2);

    std::vector<std::string> clips;
    for (auto& p : plays_)
        clips.push_back(p.clip);
    // The whole list is compared in order, so a sound from the brief show and hide would appear as
    // a second SFX_OverlaySlide and fail the test.
    EXPECT_EQ(clips,
              (std::vector<std::string>{"Sounds/SFX_Capture", "Sounds/SFX_GameStart",
                                        "Sounds/SFX_ButtonPress", "Sounds/SFX_OverlaySlide"}));
}

}  // namespace
}  // namespace ui::test
