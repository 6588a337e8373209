/*
 * Drives the friend service through real account, queue and API objects, with a fake transport at
 * the bottom that the test answers by hand. A refresh sends a friend list request; the service
 * compares the reply with the list it holds and raises events for the differences. Operations such
 * as Invite or AcceptAdd send a cloud function, whose result decides the new state and events. The
 * fixture writes events as short strings, so tests compare content and order in one step. Time
 * stands still at kNow for the service, while the timers advance only when a test updates them.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeTitleService.h"
#include "backend/AccountService.h"
#include "backend/DeviceIdProvider.h"
#include "social/FriendService.h"

namespace social {
namespace {

using nlohmann::json;
// The service's clock always returns this value, so the stamps in the tags below have a fixed age.
constexpr int64_t kNow = 1'766'600'000'000;

// Never calls back, so no score or rank arrives in the middle of a test.
struct NoData : FriendDataSource {
    void Fetch(const std::string&, std::function<void(std::optional<FriendData>)>) override {}
};

// Builds one friend as the list reply carries it. There are two separate tag lists: the outer one
// holds the relation, such as Add or Invite_ with a stamp, and the one in the profile tells
// whether the friend is online or in a match. Their stamps lie 1000 before kNow, recent enough to
// count.
json Entry(const std::string& id, std::vector<std::string> tags, bool online = false,
           bool inMatch = false) {
    json profileTags = json::array();
    if (inMatch)
        profileTags.push_back({{"TagValue", "title.CHKRS.game_" + std::to_string(kNow - 1000)}});
    if (online)
        profileTags.push_back({{"TagValue", "title.CHKRS.time_" + std::to_string(kNow - 1000)}});
    return {{"FriendPlayFabId", id},
            {"TitleDisplayName", "Name" + id},
            {"Tags", tags},
            {"Profile", {{"PlayerId", id}, {"Tags", profileTags}}}};
}

// The service over the queue and the fake transport, logged in as "ME"; every event it raises
// is written to `events` ("added:A", "answered:A:false", "list", ...).
struct FriendFixture : ::testing::Test {
    // The order of these members matters: later ones hold references to earlier ones, from the
    // transport up to the friend service. The subscriptions come last, so they are destroyed
    // before the service and before the events they write to.
    backend::testing::LogCapture log;
    backend::testing::FakeTransport transport;
    backend::FrameTimers timers;
    backend::HttpPlayFabApi api{{"http://title.test", "T1TLE", std::chrono::milliseconds(5000)},
                                transport.Sender()};
    backend::PlayFabService queue{api, timers};
    backend::FixedDeviceId device{{"dev-1", "Desk", "Linux"}};
    backend::testing::FakeDialogs dialogs;
    backend::AccountService accounts{queue, device, dialogs};
    NoData data;
    std::optional<rules::RuleSet> ruleSetSet;
    FriendService friends{
        queue, accounts, data,
        FriendHooks{[] { return kNow; }, [this](rules::RuleSet r) { ruleSetSet = r; }, nullptr}};
    std::vector<std::string> events;
    std::vector<engine::Subscription> subs;

    FriendFixture() {
        engine::Log::SetStderr(false);
        // Logging in comes before the subscriptions, so nothing raised by the first login appears
        // in the events.
        LogIn("ME");
        Note(friends.OnAdded, "added");
        Note(friends.OnInvited, "invited");
        Note(friends.OnRemoved, "removed");
        Note(friends.OnInviteAutoDecline, "autodecline");
        Note(friends.OnRequestReceived, "received");
        Note(friends.OnAdd, "add");
        Note(friends.OnAddAnswered, "addanswered");
        Note(friends.OnInvite, "invite");
        Note(friends.OnInviteAnswered, "inviteanswered");
        Note(friends.OnRequestAnswered, "answered");
        Note(friends.OnOnlineStateChanged, "online");
        Note(friends.OnMatchStateChanged, "inmatch");
        Note(friends.OnRemove, "remove");
        Note(friends.OnInviteCanceled, "canceled");
        Note(friends.OnInviteError, "inviteerror");
        subs.push_back(friends.OnSearch.Subscribe([this](Friend& f, bool found) {
            events.push_back("search:" + f.PlayFabId + ":" + (found ? "true" : "false"));
        }));
        subs.push_back(friends.OnListUpdated.Subscribe([this] { events.push_back("list"); }));
    }
    // The switch is shared by the whole process, so it has to be turned back on for tests that
    // follow.
    ~FriendFixture() override { engine::Log::SetStderr(true); }

    void LogIn(const std::string& id) {
        // The active login is dropped first so that a test can log in again halfway through, as
        // the same player or another one.
        accounts.ActiveLogin.reset();
        accounts.Login();
        transport.Ok({{"PlayFabId", id},
                      {"SessionTicket", "ticket-" + id},
                      {"InfoResultPayload",
                       {{"AccountInfo", {{"PlayFabId", id}}},
                        {"PlayerProfile", {{"PlayerId", id}, {"DisplayName", "Me"}}}}}});
    }
    // The name is captured by value because the subscription outlives this call. Events without a
    // flag are written as "name:id"; the overload below adds ":true" or ":false".
    void Note(engine::Event<Friend&>& event, std::string name) {
        subs.push_back(event.Subscribe(
            [this, name](Friend& f) { events.push_back(name + ":" + f.PlayFabId); }));
    }
    void Note(engine::Event<Friend&, bool>& event, std::string name) {
        subs.push_back(event.Subscribe([this, name](Friend& f, bool flag) {
            events.push_back(name + ":" + f.PlayFabId + ":" + (flag ? "true" : "false"));
        }));
    }
    void Refresh(const json& entries) {
        // Earlier events are dropped, so afterwards the list holds just what this refresh raised.
        events.clear();
        friends.RequestUpdate();
        // A failing ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(transport.NextPath(), "/Client/GetFriendsList");
        transport.Ok({{"Friends", entries}});
    }
    // Answers the cloud function that is out; returns its name and target.
    std::string AnswerFunction(const json& result) {
        // The request is read before it is answered, because the answer completes the call it
        // belongs to.
        const json body = transport.Next().Body();
        transport.Ok({{"FunctionName", body["FunctionName"]}, {"FunctionResult", result}});
        return body["FunctionName"].get<std::string>() + ":" +
               body["FunctionParameter"].value("targetPlayerId", "");
    }
    using Events = std::vector<std::string>;
};

TEST_F(FriendFixture, NewIncomingRequestIsToldOnceAndAQuietRefreshRaisesNothing) {
    Refresh(json::array({Entry("A", {"Add"}, true)}));
    EXPECT_EQ(events, (Events{"received:A", "added:A", "list"}));
    ASSERT_NE(friends.GetFriend("A"), nullptr);
    EXPECT_TRUE(friends.GetFriend("A")->IsOnline);
    EXPECT_TRUE(friends.IsReady());
    Refresh(json::array({Entry("A", {"Add"}, true)}));
    // An unchanged list doesn't even raise the "list" event.
    EXPECT_TRUE(events.empty());
}

TEST_F(FriendFixture, IncomingInvitationSetsItsRuleSetAtOnce) {
    // The invitation consists of two tags: one with the time it was sent and one naming the rule
    // set.
    Refresh(json::array({Entry("A", {"Invite_" + std::to_string(kNow - 5000), "English"}, true)}));
    EXPECT_EQ(events, (Events{"received:A", "invited:A", "list"}));
    EXPECT_EQ(ruleSetSet, rules::RuleSet::English);
}

TEST_F(FriendFixture, MalformedTagsAreSkippedAndTheRefreshGoesOn) {
    // The stamp 12x is no number, so that tag is ignored and Add decides A's state. B has four
    // unusable profile tags and therefore counts as offline. Of the four entries three have an id,
    // which gives three friends.
    Refresh(json::array({Entry("A", {"Invite_12x", "Add"}),
                         {{"FriendPlayFabId", "B"},
                          {"Tags", {"Normal"}},
                          {"Profile",
                           {{"Tags",
                             {{{"TagValue", "title.CHKRS.time_oops"}},
                              {{"NoValue", 1}},
                              "bare",
                              {{"TagValue", 7}}}}}}},
                         {{"Tags", {"Add"}}},  // no id: not an entry
                         Entry("C", {"AddWait"})}));
    EXPECT_EQ(friends.GetFriend("A")->CurrentState, FriendState::Requested);
    EXPECT_FALSE(friends.GetFriend("B")->IsOnline);
    EXPECT_EQ(friends.GetFriend("C")->CurrentState, FriendState::Request);
    EXPECT_EQ(friends.GetFriendList().size(), 3u);
    EXPECT_TRUE(friends.IsUpdateDone());
}

TEST_F(FriendFixture, UpdateDoneIsSetOnEveryPath) {
    // A list of the wrong shape cannot be read: a final failure.
    friends.RequestUpdate();
    // Tags is a number where a list is needed, so the reply as a whole can't be used.
    transport.Ok({{"Friends", {{{"FriendPlayFabId", "A"}, {"Tags", 5}}}}});
    EXPECT_TRUE(friends.IsUpdateDone());
    friends.RequestUpdate();
    transport.Fail(1001, "AccountNotFound");
    EXPECT_TRUE(friends.IsUpdateDone());
    // A retried failure keeps the refresh out until the queue's next attempt answers.
    friends.RequestUpdate();
    // The queue repeats a request after this error, so the service still counts as busy and
    // refuses the next RequestUpdate.
    transport.Fail(1199, "APIClientRequestRateLimitExceeded");
    EXPECT_FALSE(friends.IsUpdateDone());
    friends.RequestUpdate();
    EXPECT_TRUE(log.Has("FriendService: Request still running"));
    // This passes the wait before the repeat, which the next line then answers.
    timers.Update(2.5);
    transport.Ok({{"Friends", json::array()}});
    EXPECT_TRUE(friends.IsUpdateDone());
}

TEST_F(FriendFixture, OwnInvitationToAFriendWhoWentOfflineIsWithdrawn) {
    const std::string wait = "InviteWait_" + std::to_string(kNow - 1000);
    Refresh(json::array({Entry("A", {"Normal"}, true)}));
    friends.Invite("A");
    // Result 1 means the invitation is waiting for an answer; the test below uses 2, which means
    // it was accepted at once.
    EXPECT_EQ(AnswerFunction({{"result", 1}}), "InviteFriend:A");
    Refresh(json::array({Entry("A", {wait}, true)}));
    // A's tag now matches the state the service already reached through Invite, so there is
    // nothing to tell.
    EXPECT_TRUE(events.empty());
    Refresh(json::array({Entry("A", {wait}, false)}));
    EXPECT_EQ(events, (Events{"online:A:false", "autodecline:A", "list"}));
    // The refresh itself sent this request: the service withdraws the invitation without a call
    // from the test.
    EXPECT_EQ(AnswerFunction({{"result", true}}), "CancelAction:A");
    EXPECT_EQ(friends.GetFriend("A")->CurrentState, FriendState::Normal);
}

TEST_F(FriendFixture, InvitationAcceptedAtOnceIsAnsweredWithoutPending) {
    Refresh(json::array({Entry("A", {"Normal"}, true)}));
    events.clear();
    friends.Invite("A");
    const json body = transport.Next().Body();
    EXPECT_EQ(body["FunctionParameter"]["ruleSet"], "Brazilian");
    AnswerFunction({{"result", 2}});
    EXPECT_EQ(events, (Events{"inviteanswered:A:true", "list"}));
    EXPECT_EQ(friends.GetFriend("A")->CurrentState, FriendState::InviteAccepted);
}

TEST_F(FriendFixture, VanishedOutgoingRequestIsADeclineNotARemoval) {
    Refresh(json::array({Entry("A", {"AddWait"}), Entry("B", {"Normal"})}));
    Refresh(json::array());
    // What a missing entry means depends on its last state. A was still waiting for an answer, so
    // its absence reads as a refusal; B was a friend, so it was removed.
    EXPECT_EQ(events, (Events{"answered:A:false", "addanswered:A:false", "removed:B", "list"}));
    EXPECT_TRUE(friends.GetFriendList().empty());
}

TEST_F(FriendFixture, AnsweredRequestsAreSeenInTheRefresh) {
    Refresh(json::array({Entry("A", {"AddWait"}), Entry("B", {"AddWait"})}));
    Refresh(json::array({Entry("A", {"AddAccept"}), Entry("B", {"AddDecline"})}));
    // Each answer raises two events, the general one first. Unlike a vanished entry, B stays in
    // the list as RequestDeclined.
    EXPECT_EQ(events, (Events{"answered:A:true", "addanswered:A:true", "answered:B:false",
                              "addanswered:B:false", "list"}));
    EXPECT_EQ(friends.GetFriend("B")->CurrentState, FriendState::RequestDeclined);
}

TEST_F(FriendFixture, RefusedOperationsSendNothing) {
    Refresh(json::array({Entry("A", {"AddDecline"}), Entry("B", {"Normal"})}));
    // The count is taken after the refresh, so any request sent by a refused operation would show
    // up.
    const std::size_t sent = transport.sent.size();
    friends.Invite("A");
    EXPECT_TRUE(
        log.Has(engine::LogLevel::Error, "FriendService: Invite, invalid tag; RequestDeclined"));
    friends.AcceptAdd("B");
    EXPECT_TRUE(log.Has("FriendService: failed because target has not correct tag"));
    friends.Remove("NOBODY");
    EXPECT_TRUE(log.Has("FriendService: failed because target is not your friend"));
    friends.Add("B", "NameB");
    EXPECT_TRUE(log.Has("FriendService: failed because target is your friend"));
    // An empty id is a caller's mistake and throws, while the refusals above are only logged.
    EXPECT_THROW(friends.Remove(""), std::invalid_argument);
    EXPECT_EQ(transport.sent.size(), sent);
    friends.Remove("B");
    // The first Remove is still unanswered, so B is busy and the second is refused; exactly one
    // request goes out.
    friends.Remove("B");
    EXPECT_TRUE(log.Has("Player has running request"));
    EXPECT_EQ(transport.sent.size(), sent + 1);
}

TEST_F(FriendFixture, AnswersToIncomingRequestsAndInvitations) {
    Refresh(json::array({Entry("A", {"Add"}), Entry("B", {"Add"}),
                         Entry("C", {"Invite_" + std::to_string(kNow - 1000)})}));
    // The refresh raised its own events for the three entries, which would otherwise stand before
    // the answers.
    events.clear();
    friends.AcceptAdd("A");
    EXPECT_EQ(AnswerFunction({{"result", true}}), "AcceptFriend:A");
    friends.DeclineAdd("B");
    EXPECT_EQ(AnswerFunction({{"result", true}}), "DeclineFriend:B");
    friends.AcceptInvite("C");
    // The function reports a failure: C stays Invited and an "inviteerror" is raised with no
    // "list" after it.
    EXPECT_EQ(AnswerFunction({{"result", false}}), "AcceptInvite:C");
    EXPECT_EQ(events, (Events{"addanswered:A:true", "list", "addanswered:B:false", "list",
                              "inviteerror:C:true"}));
    EXPECT_EQ(friends.GetFriend("A")->CurrentState, FriendState::RequestAccepted);
    EXPECT_FALSE(friends.HasFriend("B"));  // a declined request leaves the list
    EXPECT_EQ(friends.GetFriend("C")->CurrentState, FriendState::Invited);
    EXPECT_FALSE(friends.GetFriend("C")->IsRunning);  // usable again after the failure
}

TEST_F(FriendFixture, SearchSendsTheRequestStraightAway) {
    friends.SearchByDisplayName("  Ana ");
    // Spaces around the name are removed before it is sent.
    EXPECT_EQ(transport.Next().Body()["TitleDisplayName"], "Ana");
    transport.Ok({{"AccountInfo", {{"PlayFabId", "A"}}}});
    EXPECT_EQ(events, (Events{"search:A:true"}));
    // The entry is in the list as soon as the search succeeds, before the add request it triggers
    // has been answered.
    EXPECT_EQ(friends.GetFriend("A")->CurrentState, FriendState::Request);
    // The reply carries no name, so the name searched for is used.
    EXPECT_EQ(friends.GetFriend("A")->DisplayName, "Ana");
    EXPECT_EQ(AnswerFunction({{"result", true}}), "AddFriend:A");
    EXPECT_EQ(events, (Events{"search:A:true", "add:A:true", "list"}));
}

TEST_F(FriendFixture, SearchForNobodyAnswersInvalid) {
    friends.SearchByDisplayName("Nobody");
    transport.Fail(1001, "AccountNotFound");
    // Listeners still receive a Friend, one with the id INVALID, and it must not enter the list.
    EXPECT_EQ(events, (Events{"search:INVALID:false"}));
    EXPECT_TRUE(friends.GetFriendList().empty());
}

TEST_F(FriendFixture, FailedAddLeavesNoEntry) {
    friends.Add("A", "Ana");
    AnswerFunction({{"result", false}});
    // No "list" event follows, since the list looks the same as before the attempt.
    EXPECT_EQ(events, (Events{"add:A:false"}));
    EXPECT_FALSE(friends.HasFriend("A"));
}

TEST_F(FriendFixture, AnotherAccountStartsAnEmptyList) {
    Refresh(json::array({Entry("A", {"Normal"})}));
    LogIn("ME");
    EXPECT_TRUE(friends.HasFriend("A"));  // the same account again keeps its list
    LogIn("OTHER");
    EXPECT_TRUE(friends.GetFriendList().empty());
    // The new account has to receive its own list before the service is ready again.
    EXPECT_FALSE(friends.IsReady());
}

TEST_F(FriendFixture, UpdateLoopRefreshesEveryPeriodUntilStopped) {
    friends.StartUpdate();
    // The loop sends its first request at once instead of waiting for a period.
    EXPECT_EQ(transport.NextPath(), "/Client/GetFriendsList");
    transport.Ok({{"Friends", json::array()}});
    friends.StartUpdate();
    EXPECT_TRUE(log.Has("FriendService: Update already running"));
    // One period has passed by now, so the second request is out.
    timers.Update(9.7);
    EXPECT_EQ(transport.NextPath(), "/Client/GetFriendsList");
    transport.Ok({{"Friends", json::array()}});
    friends.StopUpdate();
    timers.Update(20);
    // Twenty seconds would cover several periods, so an empty transport shows that the loop has
    // ended.
    EXPECT_TRUE(transport.calls.empty());
    friends.StopUpdate();
    EXPECT_TRUE(log.Has("FriendSystem: No update loop running"));
}

}  // namespace
}  // namespace social
