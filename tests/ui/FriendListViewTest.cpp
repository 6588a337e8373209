/*
 * Runs the shipped friend list prefab against a real friend service whose transport is a fake that
 * the tests answer by hand. The fixture logs in and installs the global services first, then
 * instantiates the prefab and looks up its view. A test feeds in a friends reply, shows or hides
 * the view, lets frames pass, and then counts the objects under each section. Interface events are
 * recorded by name from before the prefab exists, and each refresh clears that record.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeTitleService.h"
#include "LocalizationFixture.h"
#include "backend/AccountService.h"
#include "backend/DeviceIdProvider.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/ui/UiEvents.h"
#include "social/FriendService.h"
#include "ui/UiComponents.h"
#include "ui/friends/FriendListView.h"

namespace ui::test {
namespace {

using nlohmann::json;

// Never calls the callback it is given, so a fetch through this source stays unanswered for the
// whole test.
struct NoData : social::FriendDataSource {
    void Fetch(const std::string&,
               std::function<void(std::optional<social::FriendData>)>) override {}
};

// Builds one friend record in the shape of the service's reply. Presence is not a flag: an online
// friend carries a time tag with the current time in milliseconds, and an offline one an empty tag
// array.
json Entry(const std::string& id, const std::string& tag, bool online) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    json tags = json::array();
    if (online)
        tags.push_back({{"TagValue", "title.CHKRS.time_" + std::to_string(now)}});
    return {{"FriendPlayFabId", id},
            {"TitleDisplayName", "Name" + id},
            {"Tags", {tag}},
            {"Profile", {{"Tags", tags}}}};
}

// The shipped friend list panel over the friend service, whose backend the test answers.
class FriendListViewTest : public LocalizationFixture {
  protected:
    FriendListViewTest() {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        engine::Resources::Get().SetRoot(SOURCE_ASSETS);
        RegisterUiComponents();
        // The login has to be requested before the transport can answer it in the next statement.
        accounts.Login();
        transport.Ok({{"PlayFabId", "ME"},
                      {"SessionTicket", "t"},
                      {"InfoResultPayload",
                       {{"AccountInfo", {{"PlayFabId", "ME"}}},
                        {"PlayerProfile", {{"PlayerId", "ME"}, {"DisplayName", "Me"}}}}}});
        social::FriendService::Install(
            std::make_unique<social::FriendService>(queue, accounts, data));
        // Subscribed before the prefab is instantiated, so events raised while it starts up are
        // recorded too.
        events = runtime_.GetUiEvents().any.Subscribe(
            [this](const std::string& name) { sent.push_back(name); });
        engine::SceneObject& root = NewObject("Root");
        runtime_.Scenes().Instantiate("Prefabs/FriendList", &root);
        Frames(2);
        view = runtime_.Scenes().Find("Root/Friends")->GetComponent<FriendListView>();
    }
    // The body runs before the members are destroyed, so the friend service is uninstalled while
    // the queue, accounts and data it was built from still exist.
    ~FriendListViewTest() override {
        social::FriendService::Install(nullptr);
        engine::PreferenceStore::Install(nullptr);
    }
    // Clearing the names first means that a later Sent speaks only of events since this refresh
    // began. A failed assertion here leaves this helper only, and the calling test goes on.
    void Refresh(const json& entries) {
        sent.clear();
        social::FriendService::Instance().RequestUpdate();
        ASSERT_EQ(transport.NextPath(), "/Client/GetFriendsList");
        transport.Ok({{"Friends", entries}});
        Frames(1);
    }
    // Gives -1 for a missing section object, so that it cannot pass for a section that exists and
    // has 0 entries.
    int InSection(const std::string& section) {
        engine::SceneObject* entries =
            runtime_.Scenes().Find("Root/Friends/Panel/Scroll/Content/" + section + "/Entries");
        return entries ? static_cast<int>(entries->Children().size()) : -1;
    }
    bool Sent(const std::string& name) const {
        return std::find(sent.begin(), sent.end(), name) != sent.end();
    }

    // The members from here to `accounts` are in order of dependency: the api takes the
    // transport's sender, the queue takes the api, and the accounts take the queue.
    backend::testing::FakeTransport transport;
    backend::FrameTimers timers;
    backend::HttpPlayFabApi api{{"http://title.test", "T1TLE", std::chrono::milliseconds(5000)},
                                transport.Sender()};
    backend::PlayFabService queue{api, timers};
    backend::FixedDeviceId device{{"dev-1", "Desk", "Linux"}};
    backend::testing::FakeDialogs dialogs;
    backend::AccountService accounts{queue, device, dialogs};
    NoData data;
    std::vector<std::string> sent;
    // Declared after `sent`, so it is destroyed before the vector its callback writes to.
    engine::Subscription events;
    FriendListView* view = nullptr;
};

// A and B differ only in presence, while C and E are online and yet stay out of the Online
// section, because their relation decides first. The refresh comes before Show, so the view has to
// pick up data that arrived while it was not shown.
TEST_F(FriendListViewTest, FriendsAreSortedIntoTheirSections) {
    ASSERT_NE(view, nullptr);
    Refresh(json::array({Entry("A", "Normal", true), Entry("B", "Normal", false),
                         Entry("C", "Add", true), Entry("D", "AddWait", false),
                         Entry("E", "AddDecline", true)}));
    view->Show();
    Frames(1);
    EXPECT_EQ(InSection("Online"), 1);
    EXPECT_EQ(InSection("Offline"), 1);
    EXPECT_EQ(InSection("Incoming"), 1);
    EXPECT_EQ(InSection("Outgoing"), 1);
    EXPECT_EQ(InSection("Invites"), 0);  // and the declined request is not listed
    // Five records minus the declined E leaves A, B, C and D.
    EXPECT_EQ(view->Entries()->size(), 4u);
}

TEST_F(FriendListViewTest, AFriendWhoGoesOfflineMovesOnTheNextRefresh) {
    Refresh(json::array({Entry("A", "Normal", true)}));
    view->Show();
    Frames(1);
    ASSERT_EQ(InSection("Online"), 1);
    // The same id comes back without a time tag, so this is the same friend changing section and
    // not a second one.
    Refresh(json::array({Entry("A", "Normal", false)}));
    Frames(1);  // the old entry's object goes at the end of the frame
    EXPECT_EQ(InSection("Online"), 0);
    EXPECT_EQ(InSection("Offline"), 1);
    EXPECT_TRUE(Sent("NoFriendsOnline"));
    EXPECT_TRUE(Sent("HasFriendsOffline"));
}

TEST_F(FriendListViewTest, AHiddenListIsLeftAloneAndCatchesUpWhenShown) {
    view->Show();
    view->Hide();
    Refresh(json::array({Entry("A", "Normal", true)}));
    // The optional itself is still unset, which is different from a list that was built and has no
    // entries.
    EXPECT_FALSE(view->Entries().has_value());  // built on the first refresh while shown
    view->Show();
    Frames(1);
    EXPECT_EQ(InSection("Online"), 1);
    Refresh(json::array());
    Frames(1);
    EXPECT_EQ(InSection("Online"), 0);
    EXPECT_TRUE(Sent("NoFriend"));
}

}  // namespace
}  // namespace ui::test
