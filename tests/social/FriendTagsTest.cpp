/*
 * Table tests for the parsers that turn a friend's list of text tags into a relation state, an
 * online or in-match flag, a rule set, or a millisecond number. Each row of the two tables goes to
 * one parameterized test, which hands the tags to its parser together with a fixed current time
 * and a lifetime. Timed tags get their stamp from Ago, which counts back from that same fixed
 * time, so a row lies exactly on one side of a limit however long the run takes. The rule set and
 * number parsers need no clock and are called directly.
 */
#include <gtest/gtest.h>

#include "social/FriendTags.h"

namespace social {
namespace {

constexpr int64_t kNow = 1'766'600'000'000;
// Lifetimes are in seconds while the stamps and kNow are in milliseconds, so 180 here is matched
// by 180'000 in the rows.
constexpr int kInviteAlive = 180;
constexpr int kTagAlive = 80;

// Appends the stamp lying `ms` before kNow: Ago("Invite_", 1000) gives "Invite_1766599999000".
std::string Ago(const char* name, int64_t ms) {
    return name + std::to_string(kNow - ms);
}

struct RelationCase {
    const char* what;
    std::vector<std::string> tags;
    FriendState expected;
};

class RelationTags : public ::testing::TestWithParam<RelationCase> {};

TEST_P(RelationTags, DecideTheState) {
    EXPECT_EQ(ParseInfo(GetParam().tags, kNow, kInviteAlive), GetParam().expected)
        << GetParam().what;
}

// The invitation limit is inclusive: at 180'000 ms the tag still decides, at 181'000 ms it is
// passed over. A tag that is expired, malformed or unknown does not end the search, so the rows
// that put "Add" behind one expect Requested. Normal is the result when no tag decides.
INSTANTIATE_TEST_SUITE_P(
    Table, RelationTags,
    ::testing::Values(
        RelationCase{"no tags", {}, FriendState::Normal},
        RelationCase{"plain Add", {"Add"}, FriendState::Requested},
        RelationCase{"plain AddDecline", {"AddDecline"}, FriendState::RequestDeclined},
        RelationCase{"first deciding tag wins", {"AddWait", "Invite"}, FriendState::Request},
        RelationCase{
            "a rule set does not decide", {"English", "InviteAccept"}, FriendState::InviteAccepted},
        RelationCase{"live invitation 179 s", {Ago("Invite_", 179'000)}, FriendState::Invited},
        RelationCase{
            "invitation 180 s still counts", {Ago("Invite_", 180'000)}, FriendState::Invited},
        RelationCase{"expired invitation 181 s", {Ago("Invite_", 181'000)}, FriendState::Normal},
        RelationCase{
            "own live invitation", {Ago("InviteWait_", 1000), "Brazilian"}, FriendState::Invite},
        RelationCase{"expired, then a deciding tag",
                     {Ago("Invite_", 200'000), "AddAccept"},
                     FriendState::RequestAccepted},
        RelationCase{
            "unknown timed name skipped", {Ago("Game_", 0), "Add"}, FriendState::Requested},
        RelationCase{"letters in the number", {"Invite_12ab", "Add"}, FriendState::Requested},
        RelationCase{"empty number", {"Invite_", "AddWait"}, FriendState::Request},
        RelationCase{
            "number too long", {"Invite_" + std::string(25, '9'), "Add"}, FriendState::Requested},
        RelationCase{"negative number", {"Invite_-5", "Add"}, FriendState::Requested},
        RelationCase{"two underscores", {"Invite_1_2", "Add"}, FriendState::Requested},
        RelationCase{"only an underscore", {"_"}, FriendState::Normal},
        RelationCase{"case matters", {"add", "normal"}, FriendState::Normal}));

struct PresenceCase {
    const char* what;
    std::vector<std::string> tags;
    bool online;
    bool inMatch;
};

class PresenceTags : public ::testing::TestWithParam<PresenceCase> {};

// The same tags are parsed twice, and the bool argument selects the question: false asks for
// online, true for in a match.
TEST_P(PresenceTags, GiveOnlineAndInMatch) {
    const PresenceCase& c = GetParam();
    EXPECT_EQ(ParseOnlineState(c.tags, false, kNow, kTagAlive), c.online) << c.what;
    EXPECT_EQ(ParseOnlineState(c.tags, true, kNow, kTagAlive), c.inMatch) << c.what;
}

// Unlike the invitation limit, this one is exclusive: 79'999 ms still counts and 80'000 ms does
// not. A well-formed but stale tag settles the answer for its kind, so 90 s followed by 1 s stays
// offline, whereas a tag with an unreadable number is skipped and the next one is read.
INSTANTIATE_TEST_SUITE_P(
    Table, PresenceTags,
    ::testing::Values(
        PresenceCase{"no tags", {}, false, false},
        PresenceCase{"fresh time_", {Ago("title.CHKRS.time_", 1000)}, true, false},
        PresenceCase{"time_ 79.999 s old", {Ago("title.CHKRS.time_", 79'999)}, true, false},
        PresenceCase{"time_ exactly 80 s old", {Ago("title.CHKRS.time_", 80'000)}, false, false},
        PresenceCase{"game_ counts for both", {Ago("title.CHKRS.game_", 5000)}, true, true},
        PresenceCase{"only the first of its kind is judged",
                     {Ago("title.CHKRS.time_", 90'000), Ago("title.CHKRS.time_", 1000)},
                     false,
                     false},
        PresenceCase{"a title id of another length",
                     {Ago("title.AB.time_", 1000), Ago("title.LONGID1.game_", 1000)},
                     true,
                     true},
        PresenceCase{"bad number skipped, next one read",
                     {"title.CHKRS.time_x1", Ago("title.CHKRS.time_", 1000)},
                     true,
                     false},
        PresenceCase{"empty number skipped", {"title.CHKRS.game_"}, false, false},
        PresenceCase{"number too long", {"title.CHKRS.time_" + std::string(30, '1')}, false, false},
        PresenceCase{"no prefix", {"time_" + std::to_string(kNow)}, false, false},
        PresenceCase{"one dot only", {"title.time_" + std::to_string(kNow)}, false, false},
        PresenceCase{"shorter than the prefix", {"t.", "", "."}, false, false},
        PresenceCase{"other tag names ignored",
                     {"title.CHKRS.vip", Ago("title.CHKRS.time_", 0)},
                     true,
                     false}));

// Position in the list decides, not the order of the enum, and lower-case "english" is no match,
// so that list falls back to Brazilian.
TEST(RuleSetTag, FirstRuleSetNameWinsAndBrazilianIsTheDefault) {
    EXPECT_EQ(ParseRuleSet({"InviteWait_1", "English"}), rules::RuleSet::English);
    EXPECT_EQ(ParseRuleSet({"Brazilian", "English"}), rules::RuleSet::Brazilian);
    EXPECT_EQ(ParseRuleSet({"english", "Normal"}), rules::RuleSet::Brazilian);
    EXPECT_EQ(ParseRuleSet({}), rules::RuleSet::Brazilian);
}

// The largest accepted value is INT64_MAX; one more is refused instead of wrapping to a negative
// time. Signs and surrounding spaces are refused too.
TEST(Millis, AcceptsOnlyPlainDigits) {
    EXPECT_EQ(ParseMillis("0"), 0);
    EXPECT_EQ(ParseMillis("9223372036854775807"), INT64_MAX);
    EXPECT_FALSE(ParseMillis("9223372036854775808"));
    EXPECT_FALSE(ParseMillis(""));
    EXPECT_FALSE(ParseMillis("+1"));
    EXPECT_FALSE(ParseMillis(" 1"));
    EXPECT_FALSE(ParseMillis("1 "));
}

}  // namespace
}  // namespace social
