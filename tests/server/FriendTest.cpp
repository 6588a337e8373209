// The friend functions, the friend list with its tags and presence, and friend matches, against a
// real server.
#include <atomic>

#include "MatchFixture.h"
#include "match/Clock.h"
#include "social/Relation.h"
#include "store/Store.h"

namespace servertest {
namespace {

using nlohmann::json;

// Plays two or three logged-in players against a running server whose clock the tests can push
// forward. A test builds a relation through the friend functions, then reads it back from both
// players' lists, because the two sides carry different tags for the same relation. Reading a list
// is also a sign of life of the player who reads, so the order of reads matters wherever presence
// is checked. An accepted invitation leads on to a match, whose id is the inviter's id, a colon
// and the invited player's id.
class FriendTest : public MatchTest {
  protected:
    server::ServerOptions Options() override {
        auto o = MatchTest::Options();
        // The offset is read at each call of the clock, so Advance reaches the running server
        // without a restart. It is atomic because the server may read it while the test moves it.
        o.clock = [this] { return server::match::SystemMs() + offset_.load(); };
        return o;
    }
    void Advance(std::int64_t ms) { offset_ += ms; }

    json List(const Player& p) {
        auto r = Client().Post("/Client/GetFriendsList",
                               {{"IncludeFacebookFriends", false},
                                {"ProfileConstraints", {{"ShowDisplayName", true}}}},
                               p.ticket);
        // EXPECT, not ASSERT: googletest's ASSERT macros return without a value and do not compile
        // in a function that returns json.
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["data"]["Friends"];
    }
    // The viewer's entry for the other, or null.
    json EntryOf(const Player& viewer, const Player& other) {
        for (auto& entry : List(viewer))
            if (entry["FriendPlayFabId"] == other.id)
                return entry;
        return nullptr;
    }
    json TagsOf(const Player& viewer, const Player& other) {
        auto entry = EntryOf(viewer, other);
        return entry.is_null() ? json() : entry["Tags"];
    }
    // The relation tags of every entry, by id: what a refused call must leave as it was.
    json Relations(const Player& p) {
        // Keyed by id, so a list that comes back in another order still compares equal.
        json relations = json::object();
        for (auto& entry : List(p))
            relations[entry["FriendPlayFabId"].get<std::string>()] = entry["Tags"];
        return relations;
    }
    std::vector<std::string> PresenceOf(const Player& viewer, const Player& other) {
        std::vector<std::string> tags;
        // The entry is const, so a lookup cannot add a missing key as it would elsewhere. Call
        // this only for a pair whose entry exists and has a profile with tags.
        const auto entry = EntryOf(viewer, other);
        for (auto& tag : entry["Profile"]["Tags"])
            tags.push_back(tag["TagValue"]);
        return tags;
    }
    void Name(const Player& p, const std::string& name) {
        auto r =
            Client().Post("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}}, p.ticket);
        ASSERT_EQ(r.status, 200u) << r.body;
    }
    // The order matters: a asks and b answers, which leaves a with the tag AddAccept and b with
    // Normal. A failed ASSERT here only leaves this helper; the calling test goes on.
    void BeFriends(const Player& a, const Player& b) {
        ASSERT_EQ(Friend(a, "AddFriend", b), true);
        ASSERT_EQ(Friend(b, "AcceptFriend", a), true);
    }

    std::atomic<std::int64_t> offset_{0};
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    // With position 0, rfind tries a match at the very start only, so a prefix further inside the
    // text does not count.
    return text.rfind(prefix, 0) == 0;
}

// One long chain: every step starts from the relation the step before it left, so none can be
// moved or dropped alone.
TEST_F(FriendTest, TwoPlayersGoThroughTheWholeCycle) {
    Name(a_, "Alice");
    Name(b_, "Bruna");
    auto found =
        Client().Post("/Client/GetAccountInfo", {{"TitleDisplayName", "Bruna"}}, a_.ticket);
    ASSERT_EQ(found.Json()["data"]["AccountInfo"]["PlayFabId"], b_.id);

    ASSERT_EQ(Friend(a_, "AddFriend", b_), true);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"AddWait"}));
    auto incoming = EntryOf(b_, a_);
    EXPECT_EQ(incoming["Tags"], json::array({"Add"}));
    EXPECT_EQ(incoming["TitleDisplayName"], "Alice");
    EXPECT_EQ(incoming["Profile"]["DisplayName"], "Alice");

    ASSERT_EQ(Friend(b_, "AcceptFriend", a_), true);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"AddAccept"}));
    EXPECT_EQ(TagsOf(b_, a_), json::array({"Normal"}));
    // Each refresh is a heartbeat: b's refresh above shows b online to a.
    auto presence = PresenceOf(a_, b_);
    ASSERT_EQ(presence.size(), 1u);
    EXPECT_TRUE(StartsWith(presence[0], "title.CHKRS.time_")) << presence[0];

    // InviteFriend answers with a number, not a bool: 1 for an invitation sent, 2 when it meets
    // one from the other side, 0 when refused.
    ASSERT_EQ(Friend(a_, "InviteFriend", b_, "English"), 1);
    auto invitation = TagsOf(b_, a_);
    // The first tag is the state with a changing suffix, hence the prefix check; the second is the
    // rule set. Once accepted, the state has no suffix and both sides read the same two tags.
    ASSERT_EQ(invitation.size(), 2u);
    EXPECT_TRUE(StartsWith(invitation[0], "Invite_")) << invitation;
    EXPECT_EQ(invitation[1], "English");
    EXPECT_TRUE(StartsWith(TagsOf(a_, b_)[0], "InviteWait_"));

    ASSERT_EQ(Friend(b_, "AcceptInvite", a_), true);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"InviteAccept", "English"}));
    EXPECT_EQ(TagsOf(b_, a_), json::array({"InviteAccept", "English"}));

    // a invited, so a's id comes first; both players must prepare under this same id.
    const auto id = a_.id + ":" + b_.id;
    ASSERT_TRUE(Prepare(b_, id));
    ASSERT_TRUE(Prepare(a_, id));
    Group(b_, id);  // b's poll of the running match
    presence = PresenceOf(a_, b_);
    // During a match the game tag is added and comes first; after MatchLeave one time tag is left.
    ASSERT_EQ(presence.size(), 2u);
    EXPECT_TRUE(StartsWith(presence[0], "title.CHKRS.game_")) << presence[0];
    ASSERT_EQ(Result(b_, "MatchLeave", {{"MatchID", id}, {"Ended", "0"}}), true);
    presence = PresenceOf(a_, b_);
    ASSERT_EQ(presence.size(), 1u);
    EXPECT_TRUE(StartsWith(presence[0], "title.CHKRS.time_")) << presence[0];

    // Either side can end the friendship. Here the one who was asked removes the asker, and both
    // lists become empty.
    ASSERT_EQ(Friend(b_, "RemoveFriend", a_), true);
    EXPECT_EQ(List(a_), json::array());
    EXPECT_EQ(List(b_), json::array());
}

TEST_F(FriendTest, APlayerWhoGoesAwayKeepsTheTimeOfHisLastSignOfLife) {
    BeFriends(a_, b_);
    List(b_);  // b's last refresh
    const auto seen = PresenceOf(a_, b_);
    ASSERT_EQ(seen.size(), 1u);
    Advance(90'000);  // b is gone: only a refreshes
    // Only a's list is read here, which is no sign of life from b, so b's tag must be the very
    // same text although the clock moved 90 seconds.
    EXPECT_EQ(PresenceOf(a_, b_), seen);
    List(b_);  // b is back
    EXPECT_NE(PresenceOf(a_, b_), seen);
}

TEST_F(FriendTest, ADeclinedRequestIsSeenByItsSenderOnlyUntilOneOfThemAsksAgain) {
    ASSERT_EQ(Friend(a_, "AddFriend", b_), true);
    ASSERT_EQ(Friend(b_, "DeclineFriend", a_), true);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"AddDecline"}));
    EXPECT_EQ(List(b_), json::array());
    // The decliner no longer has the entry, so there is nothing to remove and the call answers
    // false.
    EXPECT_EQ(Friend(b_, "RemoveFriend", a_), false);
    // Asking from the other side turns the request round: b now waits, and a's AddDecline gives
    // way to Add.
    ASSERT_EQ(Friend(b_, "AddFriend", a_), true);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"Add"}));
    EXPECT_EQ(TagsOf(b_, a_), json::array({"AddWait"}));
}

// One refused call: the state to build first, then who calls which function against whom. In
// "cancel the other's request", state 1 lets a ask b, then caller 1 (b) calls CancelAction on
// target 0 (a).
struct Forged {
    const char* what;
    int state;   // 0 none, 1 a asked b, 2 friends, 3 a invited b
    int caller;  // 0 a, 1 b, 2 c
    const char* function;
    int target;
};

TEST_F(FriendTest, EveryFunctionWithAnAbsentOrForgedRelationIsRefusedAndChangesNothing) {
    const Forged cases[] = {
        {"remove a stranger", 0, 0, "RemoveFriend", 1},
        {"accept a request never sent", 0, 1, "AcceptFriend", 0},
        {"decline a request never sent", 0, 1, "DeclineFriend", 0},
        {"invite a stranger", 0, 0, "InviteFriend", 1},
        {"accept an invitation never sent", 0, 1, "AcceptInvite", 0},
        {"decline an invitation never sent", 0, 1, "DeclineInvite", 0},
        {"cancel nothing", 0, 0, "CancelAction", 1},
        {"accept the own request", 1, 0, "AcceptFriend", 1},
        {"invite before the answer", 1, 0, "InviteFriend", 1},
        {"ask back while asked", 1, 1, "AddFriend", 0},
        {"cancel the other's request", 1, 1, "CancelAction", 0},
        {"add a friend again", 2, 1, "AddFriend", 0},
        {"accept an invitation of friends never sent", 2, 1, "AcceptInvite", 0},
        {"cancel without invitation", 2, 0, "CancelAction", 1},
        {"cancel the other's invitation", 3, 1, "CancelAction", 0},
        {"accept the own invitation", 3, 0, "AcceptInvite", 1},
        {"a third accepts the invitation", 3, 2, "AcceptInvite", 0},
        {"a third removes the friend", 2, 2, "RemoveFriend", 1},
        {"oneself", 0, 0, "AddFriend", 0},
    };
    // Pointers to the members, so the logins inside the loop refresh what they point to and the
    // array stays valid for each case.
    const Player* players[] = {&a_, &b_, &c_};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server must go before its files do, as it holds the database open. SQLite's -wal and
        // -shm companions are removed too, or remains of the last case could meet the new
        // database.
        server_.reset();  // a fresh database for each case
        for (auto* file : {"server.db", "server.db-wal", "server.db-shm"})
            std::filesystem::remove(dir_ / file);
        Start();
        a_ = Login("device-a");
        b_ = Login("device-b");
        c_ = Login("device-c");
        // The steps add up: state 3 runs all three, since an invitation needs friends and friends
        // need a request.
        if (c.state >= 1)
            ASSERT_EQ(Friend(a_, "AddFriend", b_), true);
        if (c.state >= 2)
            ASSERT_EQ(Friend(b_, "AcceptFriend", a_), true);
        if (c.state >= 3)
            ASSERT_EQ(Friend(a_, "InviteFriend", b_, "Brazilian"), 1);
        // Taken after the setup and for all three players, so a change on the side of someone not
        // named in the call shows as well.
        json before[] = {Relations(a_), Relations(b_), Relations(c_)};
        const bool invite = std::string(c.function) == "InviteFriend";
        auto result =
            Friend(*players[c.caller], c.function, *players[c.target], invite ? "Brazilian" : "");
        // A refused invitation is the number 0 and other refusals are false; json does not treat
        // the two as equal.
        EXPECT_EQ(result, invite ? json(0) : json(false));
        EXPECT_EQ(Relations(a_), before[0]);
        EXPECT_EQ(Relations(b_), before[1]);
        EXPECT_EQ(Relations(c_), before[2]);
    }
}

TEST_F(FriendTest, MalformedCallsAreRefusedWithTheirMember) {
    const json unknown = {{"targetPlayerId", "0123456789ABCDEF"}};
    // A well-formed id that belongs to nobody is an ordinary refusal, false. The calls after it
    // have a missing member or a wrong type, and those are errors.
    EXPECT_EQ(Result(a_, "AddFriend", unknown), false);
    EXPECT_EQ(Error(Function(a_, "AddFriend", json::object())), "InvalidParams");
    EXPECT_EQ(Error(Function(a_, "AddFriend", "B")), "InvalidParams");
    EXPECT_EQ(Error(Function(a_, "AddFriend", {{"targetPlayerId", 7}})), "InvalidParams");
    // They must be friends first, so that the rule set is what gets the invitation refused and not
    // the missing relation.
    BeFriends(a_, b_);
    auto chess = Function(a_, "InviteFriend", {{"targetPlayerId", b_.id}, {"ruleSet", "Chess"}});
    EXPECT_EQ(Error(chess), "InvalidParams");
    EXPECT_EQ(Error(Function(a_, "InviteFriend", {{"targetPlayerId", b_.id}})), "InvalidParams");
    EXPECT_EQ(TagsOf(b_, a_), json::array({"Normal"}));
    auto list = Client().Post("/Client/GetFriendsList", {{"ProfileConstraints", 3}}, a_.ticket);
    EXPECT_EQ(Error(list), "InvalidParams");
    EXPECT_EQ(Client().Post("/Client/GetFriendsList", json::object()).status, 401u);
}

TEST_F(FriendTest, AnInvitationExpiresAfterItsLifetime) {
    BeFriends(a_, b_);
    ASSERT_EQ(Friend(a_, "InviteFriend", b_, "English"), 1);
    Advance(179'000);
    EXPECT_TRUE(StartsWith(TagsOf(b_, a_)[0], "Invite_"));
    // 179 + 2 = 181 seconds since the invitation: the lifetime ends between the two checks.
    // Afterwards a reads Normal too, no longer the AddAccept from the start of the friendship.
    Advance(2'000);
    EXPECT_EQ(TagsOf(b_, a_), json::array({"Normal"}));
    EXPECT_EQ(TagsOf(a_, b_), json::array({"Normal"}));
    EXPECT_EQ(Friend(b_, "AcceptInvite", a_), false);
    EXPECT_EQ(Friend(b_, "DeclineInvite", a_), false);
    EXPECT_FALSE(Prepare(b_, a_.id + ":" + b_.id));
    EXPECT_EQ(Friend(a_, "CancelAction", b_), true);  // his own, expired or not

    // An accepted invitation starts its match within the same lifetime, or not at all.
    ASSERT_EQ(Invited(a_, b_), a_.id + ":" + b_.id);
    // The 181 seconds count from the new invitation; having been accepted does not prolong it.
    Advance(181'000);
    EXPECT_FALSE(Prepare(a_, a_.id + ":" + b_.id));
}

TEST_F(FriendTest, AFriendMatchNeedsAnInvitationOfItsFirstPlayerAcceptedByTheSecond) {
    BeFriends(a_, b_);
    EXPECT_FALSE(Prepare(a_, a_.id + ":" + b_.id));  // friends, but nobody invited
    ASSERT_EQ(Invited(b_, a_), b_.id + ":" + a_.id);
    EXPECT_FALSE(Prepare(a_, a_.id + ":" + b_.id));  // the inviter comes first
    EXPECT_FALSE(Prepare(c_, b_.id + ":" + a_.id));
    // The invited player may prepare first; only the order of the ids in the match id is fixed.
    EXPECT_TRUE(Prepare(a_, b_.id + ":" + a_.id));
    EXPECT_TRUE(Prepare(b_, b_.id + ":" + a_.id));
}

TEST_F(FriendTest, InvitationsCrossingEachOtherStartTheFirstOnesMatch) {
    BeFriends(a_, b_);
    ASSERT_EQ(Friend(a_, "InviteFriend", b_, "English"), 1);
    // The second invitation counts as accepting the first, hence 2. The first one's rules stand,
    // so English stays and Brazilian is dropped, and the match id begins with a, who invited
    // first.
    ASSERT_EQ(Friend(b_, "InviteFriend", a_, "Brazilian"), 2);
    EXPECT_EQ(TagsOf(a_, b_), json::array({"InviteAccept", "English"}));
    EXPECT_TRUE(Prepare(b_, a_.id + ":" + b_.id));
}

TEST_F(FriendTest, PlayersAreFoundByDisplayNameNeverByMail) {
    auto r = Client().Post(
        "/Client/AddUsernamePassword",
        {{"Email", "alice@example.com"}, {"Password", "secret1"}, {"Username", "alice"}},
        a_.ticket);
    ASSERT_EQ(r.status, 200u) << r.body;
    auto byMail =
        Client().Post("/Client/GetAccountInfo", {{"Email", "alice@example.com"}}, b_.ticket);
    // The address does exist, but b is told what an unknown one would give; the same lookup by its
    // owner a succeeds.
    EXPECT_EQ(Error(byMail), "AccountNotFound");
    auto own = Client().Post("/Client/GetAccountInfo", {{"Email", "alice@example.com"}}, a_.ticket);
    EXPECT_EQ(own.Json()["data"]["AccountInfo"]["PlayFabId"], a_.id);
}

TEST_F(FriendTest, RelationsSurviveARestartAndDamagedRowsAreLeftOut) {
    Name(b_, "Bruna");
    BeFriends(a_, b_);
    ASSERT_EQ(Friend(a_, "AddFriend", c_), true);
    // The server is stopped so that the test can write rows directly, and the block below closes
    // this store before Start opens the database again.
    server_.reset();
    {
        auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1);
        server::store::FriendRelation damaged;
        damaged.players = server::social::PairOf(a_.id, "0000000000000001");
        // The cast puts in a number without any check, as a damaged row might hold it. The second
        // row has a valid link but a rule set that InviteFriend refuses.
        damaged.link = static_cast<server::store::FriendLink>(9);
        store->SaveRelation(damaged);
        server::store::FriendRelation badRules;
        badRules.players = server::social::PairOf(a_.id, "0000000000000002");
        badRules.link = server::store::FriendLink::Friends;
        badRules.invite = server::store::InviteState::Pending;
        badRules.ruleSet = "Chess";
        store->SaveRelation(badRules);
    }
    Start();
    a_ = Login("device-a");
    auto list = List(a_);
    // Four rows now name a, and only those with b and c may appear. One damaged row must not cost
    // a the rest of the list.
    ASSERT_EQ(list.size(), 2u) << list;
    EXPECT_EQ(EntryOf(a_, b_)["TitleDisplayName"], "Bruna");
    EXPECT_EQ(TagsOf(a_, b_), json::array({"AddAccept"}));
    EXPECT_EQ(TagsOf(a_, c_), json::array({"AddWait"}));
}

TEST_F(FriendTest, ANewDisplayNameShowsInTheFriendsList) {
    BeFriends(a_, b_);
    // Without a display name the key is absent, not empty. This also reads the list before the
    // renaming, so an entry kept from then would show up below.
    EXPECT_FALSE(EntryOf(a_, b_).contains("TitleDisplayName"));
    Name(b_, "Bruna");
    EXPECT_EQ(EntryOf(a_, b_)["TitleDisplayName"], "Bruna");
    Name(b_, "B \"Jürgen\" \\ ß");  // written into the list's JSON by hand
    EXPECT_EQ(EntryOf(a_, b_)["Profile"]["DisplayName"], "B \"Jürgen\" \\ ß");
}

}  // namespace
}  // namespace servertest
