/*
 * Checks the mapping from a friend's relation and presence to a list section, and from a section
 * to its interface events and buttons. The mapping is tested as plain functions, with no scene or
 * service behind it. A table of cases drives one parameterised test, and two plain tests cover a
 * bad state and the data kept for the sections.
 */
#include <gtest/gtest.h>

#include "ui/friends/FriendSections.h"

namespace ui {
namespace {

using social::Friend;
using social::FriendState;

struct SectionCase {
    FriendState state;
    bool online;
    bool inMatch;
    ViewState section;
};

class FriendSection : public ::testing::TestWithParam<SectionCase> {};

// On failure the message names the relation, since the row itself would be hard to recognise.
TEST_P(FriendSection, FollowsRelationThenPresence) {
    const SectionCase& c = GetParam();
    const Friend entry("A", "Ana", c.state, c.online, c.inMatch);
    EXPECT_EQ(GetState(entry), c.section) << social::FriendStateName(c.state);
}

// Pending requests and invites ignore presence: Requested stays an incoming request although the
// friend is online and in a match. Normal, accepted and declined-invite relations fall through to
// presence, where a match comes before the online flag. The last row shows this with online false
// and inMatch true, which still gives InMatch.
INSTANTIATE_TEST_SUITE_P(
    Table, FriendSection,
    ::testing::Values(SectionCase{FriendState::RequestDeclined, true, false, ViewState::Invisible},
                      SectionCase{FriendState::Requested, true, true, ViewState::IncomingRequest},
                      SectionCase{FriendState::Invited, false, false, ViewState::Invite},
                      SectionCase{FriendState::Request, true, false, ViewState::OutgoingRequest},
                      SectionCase{FriendState::Invite, true, true, ViewState::OutgoingRequest},
                      SectionCase{FriendState::Normal, true, true, ViewState::InMatch},
                      SectionCase{FriendState::RequestAccepted, true, false, ViewState::Online},
                      SectionCase{FriendState::InviteAccepted, false, false, ViewState::Offline},
                      SectionCase{FriendState::InviteDeclined, false, true, ViewState::InMatch}));

TEST(FriendSectionOrder, OutOfRangeStateIsAnError) {
    const Friend entry("A", "Ana", static_cast<FriendState>(9));
    EXPECT_THROW(GetState(entry), std::invalid_argument);
}

// Every listed section has its pair of interface events and at least one button; the
// invisible one has neither.
TEST(FriendSectionOrder, SectionsHaveEventsAndButtons) {
    // Casting the index works only while the listed sections have the values 0 to kSectionCount -
    // 1. Invisible must stay outside that range, because it has no action and would fail the
    // checks in this loop.
    for (int i = 0; i < kSectionCount; ++i) {
        const auto section = static_cast<ViewState>(i);
        EXPECT_NE(std::string(EventsOf(section).filled), "");
        EXPECT_NE(std::string(EventsOf(section).empty), "");
        EXPECT_NE(ActionsOf(section)[0], EntryAction::None);
        EXPECT_NE(std::string(LabelKeyOf(ActionsOf(section)[0])), "");
    }
    EXPECT_EQ(ActionsOf(ViewState::Invisible)[0], EntryAction::None);
    EXPECT_EQ(ActionsOf(ViewState::Online)[0], EntryAction::InviteBrazilian);
    EXPECT_EQ(ActionsOf(ViewState::Online)[1], EntryAction::InviteEnglish);
    EXPECT_EQ(ActionsOf(ViewState::OutgoingRequest)[0], EntryAction::Withdraw);
}

}  // namespace
}  // namespace ui
