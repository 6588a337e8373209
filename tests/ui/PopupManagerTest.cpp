/*
 * Exercises the popup manager on small popup files written by the fixture: generic popups with one
 * or two buttons, queued notices, the draw and message panels, and the matchmaking popup. The
 * manager creates a popup, fills its labels through the controller component on it, and passes
 * clicks on as its PopupConfirm and PopupCancel events, which the fixture counts. Popups marked as
 * queued wait until the one before them is hidden, while generic ones show at once. Hiding and
 * destroying take effect by the next frame, which is why many checks run one first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LocalizationFixture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "ui/UiComponents.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"

namespace ui::test {
namespace {

// Stands in for online play's matchmaking controller: records how the manager prepared it.
class RecordingMatchmaking : public MatchmakingPopup {
  public:
    // Every call is kept, so the tests can see how often the popup was prepared as well as with
    // what. An empty optional stands for a search without a friend.
    void Init(const std::optional<std::string>& friendId) override { inits.push_back(friendId); }
    void InitEnemy(const std::string& id, const std::string& name) override {
        // Joined into one string to compare easily: id "PF42" and name "Ana" are stored as
        // "PF42/Ana".
        enemies.push_back(id + "/" + name);
    }
    std::vector<std::optional<std::string>> inits;
    std::vector<std::string> enemies;
};

// A generic popup layout: title, message and the two buttons at the paths the controller uses.
const char* kGenericPopup =
    R"({"name": "%s", "components": [{"type": "MenuControllerTemplatePopup"}],
  "children": [{"name": "Container_PopUpPanel", "children": [
    {"name": "Label_Title", "components": [{"type": "Text"}]},
    {"name": "Label_Message", "components": [{"type": "Text"}]},
    {"name": "Container_Buttons", "children": [
      {"name": "Button_Confirm", "components": [{"type": "Button"}],
       "children": [{"name": "Label", "components": [{"type": "Text"}]}]},
      {"name": "Button_Cancel", "components": [{"type": "Button"}],
       "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]}]}]})";

std::string Generic(const std::string& name) {
    std::string s = kGenericPopup;
    // Replaces the two characters of the one "%s" in the layout, so Generic("Bare") would name the
    // root object "Bare". A layout without the marker would make replace throw std::out_of_range.
    return s.replace(s.find("%s"), 2, name);
}

class PopupManagerTest : public LocalizationFixture {
  protected:
    PopupManagerTest() {
        RegisterUiComponents();
        // The MatchInfo file below names this type, so it has to be registered before that popup
        // is built.
        engine::ComponentRegistry::Instance().Register<RecordingMatchmaking>(
            "RecordingMatchmaking");
        // The popups made by key take their texts from here. The two draw texts are the halves
        // around the number of moves, and "popup_message_title" is the title of a message shown
        // without one.
        WriteLoca("EN", R"([
            {"key": "t1", "value": "Title one"}, {"key": "m1", "value": "Message one"},
            {"key": "ok", "value": "OK"}, {"key": "yes", "value": "Yes"}, {"key": "no", "value": "No"},
            {"key": "draw_description_start", "value": "A draw in"},
            {"key": "draw_description_end", "value": "moves."},
            {"key": "popup_message_title", "value": "Notice"},
            {"key": "friend_notice_removed", "value": "removed you."}])");
        // The three notices share one queue even though two of them use the same prefab. There is
        // deliberately no "LeaveWarning" entry, since a test below depends on that name being
        // unknown.
        WriteAsset("Settings/Popups", R"({"popups": {
            "NoConnection": {"prefab": "Prefabs/Notice", "queue": true},
            "OpponentLeft": {"prefab": "Prefabs/Notice", "queue": true},
            "FriendNotification": {"prefab": "Prefabs/Friend", "queue": true}}})");
        WriteAsset("Prefabs/Popups/Template", Generic("Template"));
        WriteAsset("Prefabs/Popups/Template2", Generic("Template2"));
        // Has no components at all, so the popup can be created but offers no controller to fill
        // it.
        WriteAsset("Prefabs/Popups/Bare", R"({"name": "Bare"})");
        WriteAsset("Prefabs/Notice", R"({"name": "Notice"})");
        WriteAsset("Prefabs/Friend", R"({"name": "Friend", "components": [
            {"type": "FriendListNotificationSetter"}], "children": [
            {"name": "Label_Message", "components": [{"type": "Text"}]},
            {"name": "Label_Name", "components": [{"type": "Text"}]},
            {"name": "Image_Icon", "components": [{"type": "Image"}]}]})");
        // UiEventSwitch ties an event name to a child: "MatchSearch" shows Searching and
        // "MatchFound" shows Found. Both children start inactive, so whatever is visible came from
        // an event.
        WriteAsset("Prefabs/Popups/MatchInfo", R"({"name": "MatchInfo",
            "components": [{"type": "RecordingMatchmaking"},
                           {"type": "UiEventSwitch", "events": {"MatchSearch": "Searching",
                                                                "MatchFound": "Found"}}],
            "children": [{"name": "Searching", "active": false},
                         {"name": "Found", "active": false}]})");
        WriteAsset("Prefabs/Panel_PopUp_Draw", R"({"name": "Draw",
            "components": [{"type": "MenuControllerDraw"}], "children": [
            {"name": "Panel_PlayerName", "children": [
              {"name": "Label_WelcomeText", "components": [{"type": "Text"}]}]},
            {"name": "Container_Buttons", "children": [
              {"name": "Button_AcceptDraw", "components": [{"type": "Button"}]},
              {"name": "Button_Continue", "components": [{"type": "Button"}]}]}]})");
        WriteAsset("Prefabs/Panel_PopUp_Message", R"({"name": "Message",
            "components": [{"type": "MenuControllerPopUpMessage"}], "children": [
            {"name": "Container_PopUpPanel", "children": [
              {"name": "Label_Title", "components": [{"type": "Text"}]},
              {"name": "Label_Message", "components": [{"type": "Text"}]},
              {"name": "Container_Buttons", "children": [
                {"name": "Button_Back", "components": [{"type": "Button"}]}]}]}]})");
        StartService("en");
        canvas_ = &NewObject("Canvas");
        // The draw panel is expected under this object, which carries the "Canvas" tag.
        canvas_->SetTag("Canvas");
        manager_ = &NewObject("Popups").AddComponent<PopupManager>();
        // The subscriptions are kept in members beside the counters they change, so they last as
        // long as the test.
        confirm_ = manager_->PopupConfirm.Subscribe([this] { ++confirms_; });
        cancel_ = manager_->PopupCancel.Subscribe([this] { ++cancels_; });
    }

    static std::string TextAt(engine::SceneObject& root, const std::string& path) {
        engine::SceneObject* o = root.FindChild(path);
        return o && o->GetComponent<engine::Text>() ? o->GetComponent<engine::Text>()->Value()
                                                    : "<none>";
    }
    static void Click(engine::SceneObject& root, const std::string& path) {
        engine::SceneObject* o = root.FindChild(path);
        // A fatal assertion leaves only this helper; the calling test goes on after the failure is
        // recorded.
        ASSERT_TRUE(o && o->GetComponent<engine::Button>()) << path;
        o->GetComponent<engine::Button>()->Click();
    }
    static constexpr const char* kYes = "Container_PopUpPanel/Container_Buttons/Button_Confirm";
    static constexpr const char* kNo = "Container_PopUpPanel/Container_Buttons/Button_Cancel";

    engine::Popups& toolkit() { return runtime_.GetPopups(); }

    engine::SceneObject* canvas_ = nullptr;
    PopupManager* manager_ = nullptr;
    int confirms_ = 0;
    int cancels_ = 0;
    engine::Subscription confirm_, cancel_;
};

TEST_F(PopupManagerTest, OneButtonPopupsAreFilledShownAtOnceAndConfirmOncePerClick) {
    engine::SceneObject* first = manager_->GeneratePopupKeys({"t1", "m1", "ok"});
    // Same popup through the other overload, with three arguments instead of one braced value. The
    // first is still open, and both must be visible together.
    engine::SceneObject* second = manager_->GeneratePopupKeys("t1", "m1", "ok");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->ActiveSelf());
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_EQ(manager_->GetLast(), second);
    EXPECT_EQ(TextAt(*first, "Container_PopUpPanel/Label_Title"), "Title one");
    EXPECT_EQ(TextAt(*first, "Container_PopUpPanel/Label_Message"), "Message one");
    EXPECT_EQ(TextAt(*first, std::string(kYes) + "/Label"), "OK");
    Click(*first, kYes);
    EXPECT_EQ(confirms_, 1);
    Click(*second, kYes);
    Click(*second, kYes);
    // One click on the first popup and two on the second make three. Clicking neither disables the
    // button nor closes the popup, so each click is passed on.
    EXPECT_EQ(confirms_, 3);
    EXPECT_EQ(cancels_, 0);
}

TEST_F(PopupManagerTest, TwoButtonPopupRaisesConfirmOnYesAndCancelOnNoAndStaysOpen) {
    engine::SceneObject* popup = manager_->GeneratePopupTwoKeys("t1", "m1", "yes", "no");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(toolkit().IsShown("Template2"));
    EXPECT_EQ(TextAt(*popup, std::string(kNo) + "/Label"), "No");
    Click(*popup, kYes);
    EXPECT_EQ(confirms_, 1);
    EXPECT_EQ(cancels_, 0);
    Click(*popup, kNo);
    EXPECT_EQ(confirms_, 1);
    EXPECT_EQ(cancels_, 1);
    // Gives a close the frame it would need, so that the check below really shows the popup
    // staying open.
    Frames(1);
    EXPECT_TRUE(toolkit().IsShown("Template2"));
}

TEST_F(PopupManagerTest, AutoCloseOnYesOnlyClosesOnYesAndClearsTheFlags) {
    // The first flag lets Yes close the popup and the second, left off, keeps it open on No. It is
    // set before the popup is generated.
    manager_->EnableAutoClose(true, false);
    engine::SceneObject* popup = manager_->GeneratePopupTwo("T", "M", "Y", "N");
    ASSERT_NE(popup, nullptr);
    Click(*popup, kNo);
    Frames(1);
    EXPECT_EQ(cancels_, 1);
    EXPECT_TRUE(toolkit().IsShown("Template2"));
    // A click on No neither closes the popup nor uses up the setting; the flags are still there
    // for the Yes that follows.
    EXPECT_TRUE(manager_->AutoClose);
    Click(*popup, kYes);
    EXPECT_EQ(confirms_, 1);
    // Closing resets all three flags, so the setting covers one popup and doesn't leak into the
    // next.
    EXPECT_FALSE(manager_->AutoClose || manager_->YesClose || manager_->NoClose);
    // The manager forgets the closed popup immediately, whereas the toolkit is asked a frame
    // later.
    EXPECT_EQ(manager_->GetLast(), nullptr);
    Frames(1);
    EXPECT_FALSE(toolkit().IsShown("Template2"));
    // The next popup is not closed by itself any more.
    engine::SceneObject* next = manager_->GeneratePopupTwo("T", "M", "Y", "N");
    Click(*next, kYes);
    Frames(1);
    EXPECT_TRUE(toolkit().IsShown("Template2"));
    // Yes was clicked once on the closed popup and once on this one.
    EXPECT_EQ(confirms_, 2);
}

TEST_F(PopupManagerTest, QueuedNoticesFollowEachOtherWhileOthersShowAtOnce) {
    engine::SceneObject* first = manager_->ShowPopup("NoConnection");
    engine::SceneObject* second = manager_->ShowPopup("OpponentLeft");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->ActiveSelf());
    // The waiting notice already exists and is returned to the caller, but stays inactive until
    // its turn.
    EXPECT_FALSE(second->ActiveSelf());
    // A generic one-button popup does not wait in the queue.
    engine::SceneObject* now = manager_->GeneratePopup("T", "M", "OK");
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->ActiveSelf());
    // Hiding the notice in front is what lets the next one through, on the following frame.
    toolkit().Hide(*first);
    Frames(1);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_TRUE(toolkit().IsShown("OpponentLeft"));
}

TEST_F(PopupManagerTest, MissingTemplatesAndControllersGiveNoneWithTheirErrors) {
    // No file is written for the name "Nowhere", so the popup can't be created at all, unlike
    // "Bare" below, which is created but has no controller.
    EXPECT_EQ(manager_->GeneratePopup("T", "M", "OK", "Nowhere"), nullptr);
    EXPECT_TRUE(Logged("Failed to create popup base"));
    EXPECT_EQ(manager_->GeneratePopupTwo("T", "M", "Y", "N", "Bare"), nullptr);
    EXPECT_TRUE(Logged("Failed to get popup controller"));
    // Neither failed attempt may be remembered as the last popup.
    EXPECT_EQ(manager_->GetLast(), nullptr);
    EXPECT_EQ(manager_->ShowLeaveWarning(), nullptr);
    EXPECT_TRUE(Logged("Unknown popup: LeaveWarning"));
    // Empties the table so that "FriendNotification" no longer leads to Prefabs/Friend. With no
    // entry and no file of its own, the popup can't be created.
    WriteAsset("Settings/Popups", R"({"popups": {}})");
    EXPECT_EQ(manager_->GenerateFriendListPopup({"friend_notice_removed", ""}, "Ana"), nullptr);
    EXPECT_TRUE(Logged("Failed to create popup"));
    // Now the popup is found under its own name in Prefabs/Popups, though still without an entry
    // in the table, and the failure moves one step on to the missing controller.
    WriteAsset("Prefabs/Popups/FriendNotification", R"({"name": "FriendNotification"})");
    EXPECT_EQ(manager_->GenerateFriendListPopup({"friend_notice_removed", ""}, "Ana"), nullptr);
    EXPECT_TRUE(Logged("No controller on popup"));
    manager_->ShowPopUpPlayerName();  // no "FirstPopup": nothing shows, nothing breaks
    Frames(2);
    // Includes the popups that were created and then found unusable: none of them may stay on
    // screen.
    EXPECT_TRUE(toolkit().Shown().empty());
}

TEST_F(PopupManagerTest, DrawOfferCountsTheMovesLeftAndItsButtonsClose) {
    // Nine moves have been counted, so 15 - 9 = 6 are left for the text.
    engine::SceneObject* panel = manager_->ShowDrawPopup(9);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), canvas_);
    // The shipped limit is 15 moves.
    EXPECT_EQ(TextAt(*panel, "Panel_PlayerName/Label_WelcomeText"), "A draw in 6 moves.");
    int draws = 0;
    auto* controller = panel->GetComponent<MenuControllerDraw>();
    auto sub = controller->actionForceDraw.Subscribe([&] { ++draws; });
    // A handle turns false once its object is destroyed. It is taken before the click, because the
    // raw panel pointer must not be used after that.
    auto accepted = panel->Handle();
    Click(*panel, "Container_Buttons/Button_AcceptDraw");
    EXPECT_EQ(draws, 1);
    Frames(1);
    EXPECT_FALSE(accepted);

    engine::SceneObject* declined = manager_->ShowDrawPopup(14);
    // 15 - 14 = 1; the wording is the same for one move as for several.
    EXPECT_EQ(TextAt(*declined, "Panel_PlayerName/Label_WelcomeText"), "A draw in 1 moves.");
    auto ref = declined->Handle();
    Click(*declined, "Container_Buttons/Button_Continue");
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(draws, 1);
    // Past the limit the count stays at zero.
    EXPECT_EQ(TextAt(*manager_->ShowDrawPopup(17), "Panel_PlayerName/Label_WelcomeText"),
              "A draw in 0 moves.");
}

TEST_F(PopupManagerTest, MessagePanelTakesTheDefaultTitleAndItsBackButtonRemovesIt) {
    engine::SceneObject* plain = manager_->ShowPopUpMessage("Name refused");
    ASSERT_NE(plain, nullptr);
    // Without a second argument the title comes from the text of "popup_message_title".
    EXPECT_EQ(TextAt(*plain, "Container_PopUpPanel/Label_Title"), "Notice");
    EXPECT_EQ(TextAt(*plain, "Container_PopUpPanel/Label_Message"), "Name refused");
    engine::SceneObject* titled = manager_->ShowPopUpMessage("Body", "Heading");
    EXPECT_EQ(TextAt(*titled, "Container_PopUpPanel/Label_Title"), "Heading");
    // Both handles are taken while the panels still exist, so they can be asked afterwards which
    // one has gone.
    auto plainRef = plain->Handle();
    auto titledRef = titled->Handle();
    Click(*plain, "Container_PopUpPanel/Container_Buttons/Button_Back");
    Frames(1);
    EXPECT_FALSE(plainRef);
    // The button removes the panel it belongs to, not the one opened last.
    EXPECT_TRUE(titledRef);
}

TEST_F(PopupManagerTest, MatchmakingPopupOpensOnceAndFollowsTheInterfaceEvents) {
    manager_->SetMatchmakingEvent("MatchSearch");
    engine::SceneObject* popup = manager_->GetMatchmaking();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->ActiveSelf());
    auto* controller = popup->GetComponent<RecordingMatchmaking>();
    ASSERT_EQ(controller->inits.size(), 1u);
    // A quick search has no friend, so Init gets an empty optional and InitEnemy is not called.
    EXPECT_FALSE(controller->inits[0].has_value());
    EXPECT_TRUE(controller->enemies.empty());
    EXPECT_TRUE(popup->FindChild("Searching")->ActiveSelf());

    manager_->SetMatchmakingEvent("MatchFound");
    // A second event is passed to the popup already open. It is not created or initialised again,
    // and only the visible child changes from Searching to Found.
    EXPECT_EQ(manager_->GetMatchmaking(), popup);
    EXPECT_EQ(controller->inits.size(), 1u);
    EXPECT_FALSE(popup->FindChild("Searching")->ActiveSelf());
    EXPECT_TRUE(popup->FindChild("Found")->ActiveSelf());

    manager_->HideMatchmaking();
    // The manager drops its pointer at once; the toolkit's state is checked after a frame.
    EXPECT_EQ(manager_->GetMatchmaking(), nullptr);
    Frames(1);
    EXPECT_FALSE(toolkit().IsShown("MatchInfo"));

    // With the old popup gone this opens a new one, whose recorder starts empty. A friend means
    // both calls are made: Init with the id, then InitEnemy with id and name.
    manager_->SetMatchmakingEvent("MatchSearch", MatchmakingFriend{"PF42", "Ana"});
    auto* invite = manager_->GetMatchmaking()->GetComponent<RecordingMatchmaking>();
    ASSERT_EQ(invite->inits.size(), 1u);
    EXPECT_EQ(invite->inits[0], std::optional<std::string>("PF42"));
    EXPECT_EQ(invite->enemies, std::vector<std::string>{"PF42/Ana"});
}

TEST_F(PopupManagerTest, FriendNoticesAreFilledAndQueued) {
    engine::SceneObject* first =
        manager_->GenerateFriendListPopup({"friend_notice_removed", "Textures/ICO_Friends"}, "Ana");
    // An empty icon path is accepted, and the notice is still created.
    engine::SceneObject* second =
        manager_->GenerateFriendListPopup({"friend_notice_removed", ""}, "Bo");
    ASSERT_TRUE(first && second);
    // The message is given as a key and shown as its text from the table, while the friend's name
    // is shown as it was passed.
    EXPECT_EQ(TextAt(*first, "Label_Message"), "removed you.");
    EXPECT_EQ(TextAt(*first, "Label_Name"), "Ana");
    EXPECT_EQ(first->FindChild("Image_Icon")->GetComponent<engine::Image>()->Sprite(),
              "Textures/ICO_Friends");
    EXPECT_TRUE(first->ActiveSelf());
    // The table marks this popup as queued, so the second notice waits although it is filled
    // already.
    EXPECT_FALSE(second->ActiveSelf());
    toolkit().Hide(*first);
    Frames(1);
    EXPECT_TRUE(second->ActiveSelf());
}

TEST_F(PopupManagerTest, QueuedNoticesAreShownInTheOrderTheyCame) {
    const std::vector<std::string> friends = {"Ana", "Bo", "Cy", "Di"};
    // All four are requested before a frame runs, so the order can only come from the queue.
    for (const std::string& name : friends)
        ASSERT_NE(manager_->GenerateFriendListPopup({"friend_notice_removed", ""}, name), nullptr);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < friends.size(); ++i) {
        // Each round gives the queue a frame to bring up the next notice, reads its name and hides
        // it to make room for the one after.
        Frames(1);
        std::vector<engine::SceneObject*> shown = toolkit().Shown();
        ASSERT_EQ(shown.size(), 1u) << "one notice at a time";
        seen.push_back(TextAt(*shown.front(), "Label_Name"));
        toolkit().Hide(*shown.front());
    }
    EXPECT_EQ(seen, friends);
    Frames(1);
    // After the fourth notice is hidden the queue is empty and nothing comes up again.
    EXPECT_TRUE(toolkit().Shown().empty());
}

}  // namespace
}  // namespace ui::test
