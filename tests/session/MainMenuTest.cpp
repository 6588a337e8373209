/*
 * Drives the main menu through a whole session, with fakes in place of the account, friends and
 * popup services. Each test calls Start and then ReachMainMenu, changes a fake or a field of
 * mode_, and lets frames run so that the menu state reacts. Results are read back from the fakes'
 * counters, the fields of mode_ and the captured log lines.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "engine/PreferenceStore.h"
#include "settings/PlayerPrefKeys.h"

namespace session::test {
namespace {

class MainMenuTest : public SessionFixture {
  protected:
    // The raw pointers are taken before the services move into the session, which owns the fakes
    // from then on. The login flag is set first, so the session already sees it while starting.
    void Start(bool loggedIn) {
        auto account = std::make_unique<FakeAccount>();
        account->loggedIn = loggedIn;
        auto friends = std::make_unique<FakeFriends>();
        auto popups = std::make_unique<FakePopups>();
        account_ = account.get();
        friends_ = friends.get();
        popups_ = popups.get();
        SessionServices services;
        services.account = std::move(account);
        services.friends = std::move(friends);
        services.popups = std::move(popups);
        StartSession(std::move(services));
    }
    FakeAccount* account_ = nullptr;
    FakeFriends* friends_ = nullptr;
    FakePopups* popups_ = nullptr;
};

TEST_F(MainMenuTest, OfflineMenuOffersTheSavedGameAndRefreshesFriendsOnlyAfterALogin) {
    Start(false);
    // A default SaveStore is enough here: the button depends on a game being present, not on its
    // content.
    mode_->saved.LastGame = SaveStore{};
    ReachMainMenu();
    Frames(1);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_TRUE(Menu()->continueShown);
    EXPECT_EQ(friends_->starts, 0);
    EXPECT_EQ(CountLogged("Exception"), 0);

    account_->loggedIn = true;
    // Raising the event does not change the fake's flag, so the flag is set first and a handler
    // that asks the account gets the same answer.
    account_->OnLogin().Raise(true);
    EXPECT_EQ(friends_->starts, 1);
}

TEST_F(MainMenuTest, WithoutASavedGameTheContinueButtonIsHidden) {
    Start(false);
    ReachMainMenu();
    Frames(1);
    // Shows that the menu was really asked, so the false below is an answer and not an untouched
    // field.
    EXPECT_EQ(Menu()->calls, 1);
    EXPECT_FALSE(Menu()->continueShown);
}

TEST_F(MainMenuTest, AFailingUpdateIsLoggedAndTheLoopGoesOn) {
    Start(true);
    // Set before the menu is reached, so that its first update is the one that throws.
    friends_->throwOnStart = true;
    mode_->saved.LastGame = SaveStore{};
    ReachMainMenu();
    Frames(1);
    EXPECT_EQ(CountLogged("Exception in the update of state MainMenu: You are not logged in"), 1);
    EXPECT_TRUE(Menu()->continueShown);
    // Later frames still reach the menu's per-frame work.
    mode_->RematchID = "FRIEND01";
    Frames(1);
    EXPECT_EQ(friends_->invited, std::vector<std::string>{"FRIEND01"});
    // The request is used up by the invitation; if it stayed set, a later frame could invite the
    // same friend again.
    EXPECT_FALSE(mode_->RematchID);
}

TEST_F(MainMenuTest, AccountReminderAfterThreeMatchesThenEveryTen) {
    Start(true);
    ReachMainMenu();
    std::vector<int> shownAfter;
    for (int match = 1; match <= 23; ++match) {
        const int before = popups_->boardings;
        PlayMatch();
        if (popups_->boardings != before)
            shownAfter.push_back(match);
    }
    // The first reminder comes after match 3, the next after 3 + 10 = 13 and 13 + 10 = 23, which
    // is also the loop's last match.
    EXPECT_EQ(shownAfter, (std::vector<int>{3, 13, 23}));
    EXPECT_TRUE(mode_->GameCreationShown);
}

TEST_F(MainMenuTest, AccountReminderNeverAfterOptOutNorWithALinkedIdentity) {
    Start(true);
    ReachMainMenu();
    mode_->GameDoneCounter = -1;  // the player opted out
    for (int match = 0; match < 4; ++match)
        PlayMatch();
    // The marker must survive finished matches. Plain counting would take it from -1 to 3 in these
    // four, back to where a reminder is due.
    EXPECT_EQ(mode_->GameDoneCounter, -1);
    mode_->GameDoneCounter = 0;
    account_->linked = true;
    for (int match = 0; match < 4; ++match)
        PlayMatch();
    EXPECT_EQ(popups_->boardings, 0);
}

TEST_F(MainMenuTest, MenuActionsReachTheMatchController) {
    Start(false);
    ReachMainMenu();
    Frames(1);
    auto& prefs = engine::PreferenceStore::Get();

    MainMenuActions::actionAnimationToggle.Raise(false);
    EXPECT_FALSE(mode_->tokenAnimationActive);
    // The default of 1 differs from the expected 0, so a setting that was never written fails the
    // check.
    EXPECT_EQ(prefs.GetInt(settings::SessionPrefKeys::ANIMATION_ACTIVE, 1), 0);
    EXPECT_EQ(CountLogged("[Game Mode] Set animation to False"), 1);

    MainMenuActions::actionColorSelection.Raise(settings::ColorSelectionTypes::White);
    EXPECT_EQ(settings::Storage::GetColorSelectionCurrent(), settings::ColorSelectionTypes::White);
    EXPECT_EQ(CountLogged("changed selection to White"), 1);

    MainMenuActions::actionDifficulty.Raise(3);
    EXPECT_EQ(mode_->AIDifficulty, 3);

    MainMenuActions::actionMatchmaking.Raise();
    EXPECT_EQ(CountLogged("You are not loggedin"), 1);

    mode_->saved.LastGame = SaveStore{};
    MainMenuActions::actionContinueGame.Raise();
    EXPECT_TRUE(mode_->saved.gameLoaded);
    // No frame has run since the action, so the change of state is only pending.
    EXPECT_EQ(controller_->PendingState(), States::Game);
}

TEST_F(MainMenuTest, MatchmakingFromTheResultStartsOnTheNextMenu) {
    Start(true);
    ReachMainMenu();
    mode_->ActionStartNewGame();
    ASSERT_TRUE(RunUntil([&] { return InState(States::Game); }));
    Frames(1);
    // Setting the winner by hand ends the match without playing it out.
    mode_->winner = rules::GameEnd::Draw;
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    mode_->ActionMatchmaking();
    ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    Frames(1);
    // The wish made on the result screen is carried to the menu by this flag and cleared there, so
    // it starts one search only.
    EXPECT_FALSE(mode_->RestartMatchmaking);
    // Logged in, but the stand-in network is unreachable.
    EXPECT_EQ(CountLogged("No Connection"), 1);
}

}  // namespace
}  // namespace session::test
