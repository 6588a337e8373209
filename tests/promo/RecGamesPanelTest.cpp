/*
 * Tests the panel of recommendations and rating stars as a player meets it, built from the main
 * menu's scene file. The holder singleton decides what is due: StartRun begins a run from the
 * counters in the preference store, a panel created afterwards shows the stars or the
 * recommendations, and Save writes the result back for the next run. Tests that span several runs
 * repeat this cycle and destroy the old panel each time. Store pages go to a recording opener, so
 * no browser starts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/BuiltinComponents.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "promo/RecGamesPanel.h"
#include "promo/RecGamesSettings.h"
#include "promo/RecGamesSetup.h"
#include "promo/RecInfoHolderScript.h"
#include "ui/UiComponents.h"

namespace promo {
namespace {

namespace fs = std::filesystem;

// The main menu's panel alone, over the shipped assets, without a server: the shipped default
// shows. Each test is a new run of the app on a fresh preference store.
class RecGamesPanelTest : public ::testing::Test {
  protected:
    RecGamesPanelTest() {
        // Comes first because StartRun, at the end of this constructor, reads its counters from
        // the installed store.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        engine::Resources::Get().ClearCache();
        engine::RegisterBuiltinComponents();
        ui::RegisterUiComponents();
        engine::Device::Get().SetLanguageOverride("EN");
        StartRecGames(fs::temp_directory_path() / "recgames-panel-none", "");
        // The opener captures this, while the platform services live on after the fixture, so the
        // destructor has to take it out again.
        engine::PlatformServices::Get().SetOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        auto& scene = runtime_.Scenes().CreateScene("MainMenu");
        runtime_.Scenes().SetActiveScene(scene.Name());
        RecInfoHolderScript::Instance().StartRun();
    }
    ~RecGamesPanelTest() override {
        engine::PlatformServices::Get().SetOpener(nullptr);
        engine::PreferenceStore::Install(nullptr);
    }

    // The panel as the main menu scene describes it.
    RecGamesPanel& StartPanel() {
        std::ifstream file(fs::path(CHECKERS_ASSETS_DIR) / "Scenes" / "MainMenu.json");
        const nlohmann::json menu = nlohmann::json::parse(file);
        // The panel is looked for among the direct children of the first root object; moved
        // elsewhere in the scene file, it would not be found.
        for (const auto& object : menu["objects"][0]["children"]) {
            if (object.value("name", "") == "RecGames")
                panelObject_ = runtime_.Scenes().Instantiate(object, nullptr, "test");
        }
        EXPECT_TRUE(panelObject_);
        // A few frames let the panel start before a test reads its state. panelObject_ keeps just
        // the latest panel, so a test destroys the old one before it calls this again.
        Frames(3);
        return *panelObject_->GetComponent<RecGamesPanel>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(1.0 / 60.0);
    }
    std::string TextAt(const std::string& path) const {
        auto* child = panelObject_->FindChild(path);
        auto* text = child ? child->GetComponent<engine::Text>() : nullptr;
        // A wrong path gives a text that no test expects, so the comparison fails with a readable
        // message and no null pointer is followed.
        return text ? text->Value() : "<none>";
    }
    bool Active(const std::string& path) const {
        auto* child = panelObject_->FindChild(path);
        // A path that leads to no object counts as inactive.
        return child && child->ActiveSelf();
    }
    // Enough launches and play: the stars are due on the next start.
    static void MakeRatingDue() {
        // Both counters must be in the store before StartRun reads them; panels created after that
        // see the stars as due.
        engine::PreferenceStore::Get().SetInt("RecGamesLaunchNr", 5);
        engine::PreferenceStore::Get().SetInt("RecGamesPlaytime", 1000);
        RecInfoHolderScript::Instance().StartRun();
    }

    engine::Runtime runtime_;
    engine::SceneObject* panelObject_ = nullptr;
    std::vector<std::string> opened_;
};

TEST_F(RecGamesPanelTest, FirstStartWithoutNetworkShowsTheShippedRecommendations) {
    RecGamesPanel& panel = StartPanel();
    ASSERT_TRUE(panel.Shown());
    EXPECT_EQ(panel.Shown()->versionType, RecommendedGames::versionTypeRecGames::DEFAULT_REC_GAMES);
    EXPECT_EQ(panel.Panel(), RecGamesPanel::MainPanel::Recommendations);
    EXPECT_TRUE(Active("Button_Open"));
    EXPECT_EQ(TextAt("Overlay/Recommendations/App2/Name"), "Sudoku");
    // The fixture's StartRun made this launch 1 on an empty store; creating the panel adds none.
    EXPECT_EQ(RecInfoHolderScript::Instance().State().launchNr, 1);
}

TEST_F(RecGamesPanelTest, AnAppsTapOpensItsStorePage) {
    StartPanel().Open(true);
    Frames(1);
    panelObject_->FindChild("Overlay/Recommendations/App1/Icon")
        ->GetComponent<engine::Button>()
        ->Click();
    EXPECT_EQ(opened_, std::vector<std::string>{"https://flathub.org/apps/org.example.Solitaire"});
}

struct RatingCase {
    int stars;
    bool high;
};

TEST_F(RecGamesPanelTest, ThreeStarsAreLowAndFourHighWithTheDefaultThreshold) {
    for (const RatingCase c : {RatingCase{1, false}, {3, false}, {4, true}, {5, true}}) {
        // A fresh store for each star count makes the holder forget the vote of the pass before.
        // It must be installed before MakeRatingDue, which writes the counters into it and starts
        // a run from them.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        MakeRatingDue();
        RecGamesPanel& panel = StartPanel();
        ASSERT_EQ(panel.Panel(), RecGamesPanel::MainPanel::Rating) << c.stars;
        int low = 0, high = 0;
        std::string url;
        // Both subscriptions are named so that they last to the end of the pass; an unnamed result
        // would be destroyed at once.
        auto l = panel.EventLowRating.Subscribe(
            [&](const std::string&, const std::string&, const std::string&) { ++low; });
        auto h = panel.EventHighRating.Subscribe(
            [&](const std::string&, const std::string&, const std::string&,
                const std::string& address) { ++high, url = address; });
        panel.OnRateStarClick(c.stars);
        panel.OnRateAcceptClick();
        // Exactly one of the two events fires, once: 3 stars give low 1 and high 0, 4 stars the
        // reverse.
        EXPECT_EQ(high, c.high ? 1 : 0) << c.stars;
        EXPECT_EQ(low, c.high ? 0 : 1) << c.stars;
        EXPECT_EQ(TextAt("Overlay/Question/Text"),
                  c.high ? "Would you rate this game on website?"
                         : "Would you please let us know what you don\u2019t like?");
        if (c.high)
            EXPECT_EQ(url, "https://flathub.org/apps/org.example.Checkers");
        runtime_.Scenes().DestroyImmediate(*panelObject_);
    }
}

TEST_F(RecGamesPanelTest, AHighRatingWithoutListenersOpensTheStoreDirectly) {
    MakeRatingDue();
    RecGamesPanel& panel = StartPanel();
    // With this handler cleared and nobody subscribed to EventHighRating, the panel has to open
    // the address itself.
    panel.AdditionalEventHighRating = nullptr;
    panel.OnRateStarClick(5);
    panel.OnRateAcceptClick();
    EXPECT_EQ(opened_, std::vector<std::string>{"https://flathub.org/apps/org.example.Checkers"});
}

TEST_F(RecGamesPanelTest, TheVotedStateStaysForTheRunAndLaterRunsDoNotOfferTheStars) {
    MakeRatingDue();
    StartPanel().OnRateStarClick(2);
    panelObject_->GetComponent<RecGamesPanel>()->OnRateAcceptClick();
    // The vote has to outlive this panel: the next one, in the same run, learns of it from the
    // holder.
    runtime_.Scenes().DestroyImmediate(*panelObject_);

    RecGamesPanel& again = StartPanel();
    EXPECT_EQ(again.Panel(), RecGamesPanel::MainPanel::Rating);
    EXPECT_EQ(TextAt("Overlay/Rating/TopText"), "Thanks for voting!");
    EXPECT_FALSE(Active("Overlay/Rating/Button_Accept"));
    runtime_.Scenes().DestroyImmediate(*panelObject_);

    // Save followed by StartRun stands for quitting and starting again. The new run reads the
    // store, so the vote must be written first.
    RecInfoHolderScript::Instance().Save();
    RecInfoHolderScript::Instance().StartRun();
    EXPECT_EQ(StartPanel().Panel(), RecGamesPanel::MainPanel::Recommendations);
    // The 3 allowed passes + 1 for the vote.
    EXPECT_EQ(engine::PreferenceStore::Get().GetInt("RecGamesIgnoredRates"), 4);
}

TEST_F(RecGamesPanelTest, ThePromptIsPassedOverAsOftenAsTheRetentionAllows) {
    MakeRatingDue();
    std::vector<RecGamesPanel::MainPanel> shown;
    // No star is clicked, so each run that shows the prompt adds one pass. The first three runs
    // start with 0, 1 and 2 passes; the fourth starts with 3, which is no longer below the limit.
    for (int run = 0; run < 5; ++run) {
        shown.push_back(StartPanel().Panel());
        runtime_.Scenes().DestroyImmediate(*panelObject_);
        RecInfoHolderScript::Instance().Save();
        RecInfoHolderScript::Instance().StartRun();
    }
    using P = RecGamesPanel::MainPanel;
    EXPECT_EQ(shown, (std::vector<P>{P::Rating, P::Rating, P::Rating, P::Recommendations,
                                     P::Recommendations}));
}

}  // namespace
}  // namespace promo
