/*
 * Keeps friend relations in SQLite and turns rows into FriendRelation values and back. Load and
 * Find build each value with Read and pass it on only if ValidRelation accepts it, while Save
 * writes what it is given unchecked. The sorted pair is the primary key, so callers must put the
 * two ids in order before they call Find, Save or Delete.
 */
#include "store/FriendTable.h"

namespace server::store::friends {

using sqlite::Connection;
using sqlite::Statement;

const char* const kSchema = R"(
    CREATE TABLE friends (
      first TEXT NOT NULL,
      second TEXT NOT NULL,
      link INTEGER NOT NULL,
      requester INTEGER NOT NULL,
      request_accepted INTEGER NOT NULL,
      invite INTEGER NOT NULL,
      inviter INTEGER NOT NULL,
      rule_set TEXT NOT NULL,
      invite_sent INTEGER NOT NULL,
      invite_answered INTEGER NOT NULL,
      match_created INTEGER NOT NULL,
      PRIMARY KEY (first, second)) WITHOUT ROWID;)";

namespace {

bool Between(int value, int low, int high) {
    return value >= low && value <= high;
}

// Takes the columns by position, so the SELECTs in Load and Find must both keep this order. The
// enums are cast unchecked; ValidRelation has to see the result before its values are relied on.
FriendRelation Read(const Statement& s) {
    FriendRelation r;
    r.players = {s.Text(0), s.Text(1)};
    r.link = static_cast<FriendLink>(s.Int(2));
    r.requester = static_cast<int>(s.Int(3));
    r.requestAccepted = s.Int(4) != 0;
    r.invite = static_cast<InviteState>(s.Int(5));
    r.inviter = static_cast<int>(s.Int(6));
    r.ruleSet = s.Text(7);
    r.inviteSent = s.Int(8);
    r.inviteAnswered = s.Int(9);
    r.matchCreated = s.Int(10) != 0;
    return r;
}

}  // namespace

bool ValidRelation(const FriendRelation& r) {
    // The strict order refuses a reversed pair as well as a player paired with himself: "A", "B"
    // passes, "B", "A" and "A", "A" do not. Declined is the upper bound of both enums, so an
    // enumerator added after it would be refused until the bound moves. The rule set matters only
    // when the invitation state is not None.
    return !r.players[0].empty() && r.players[0] < r.players[1] &&
           Between(static_cast<int>(r.link), 0, static_cast<int>(FriendLink::Declined)) &&
           Between(r.requester, 0, 1) &&
           Between(static_cast<int>(r.invite), 0, static_cast<int>(InviteState::Declined)) &&
           Between(r.inviter, 0, 1) &&
           (r.invite == InviteState::None || r.ruleSet == "Brazilian" || r.ruleSet == "English");
}

std::vector<FriendRelation> Load(Connection& c, std::size_t& skipped) {
    auto s = c.Prepare(
        "SELECT first, second, link, requester, request_accepted, invite, inviter, rule_set, "
        "invite_sent, invite_answered, match_created FROM friends");
    std::vector<FriendRelation> relations;
    // The caller's count is set anew, not added to.
    skipped = 0;
    while (s.Step()) {
        auto r = Read(s);
        if (ValidRelation(r))
            relations.push_back(std::move(r));
        else
            ++skipped;
    }
    return relations;
}

std::optional<FriendRelation> Find(Connection& c, const std::array<std::string, 2>& players) {
    auto s = c.Prepare(
        "SELECT first, second, link, requester, request_accepted, invite, inviter, rule_set, "
        "invite_sent, invite_answered, match_created FROM friends WHERE first = ?1 AND second = "
        "?2");
    s.Bind(1, players[0]).Bind(2, players[1]);
    if (!s.Step())
        return std::nullopt;
    auto r = Read(s);
    // To the caller a damaged row looks like no relation at all; a later Save of the same pair
    // replaces it.
    if (!ValidRelation(r))
        return std::nullopt;
    return r;
}

void Save(Connection& c, const FriendRelation& r) {
    // REPLACE drops the pair's old row, so the relation must be complete: a field left at its
    // default overwrites the stored value.
    auto s = c.Prepare(
        "INSERT OR REPLACE INTO friends (first, second, link, requester, request_accepted, "
        "invite, inviter, rule_set, invite_sent, invite_answered, match_created) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    s.Bind(1, r.players[0]).Bind(2, r.players[1]);
    s.Bind(3, static_cast<std::int64_t>(r.link)).Bind(4, std::int64_t{r.requester});
    s.Bind(5, std::int64_t{r.requestAccepted}).Bind(6, static_cast<std::int64_t>(r.invite));
    s.Bind(7, std::int64_t{r.inviter}).Bind(8, r.ruleSet).Bind(9, r.inviteSent);
    s.Bind(10, r.inviteAnswered).Bind(11, std::int64_t{r.matchCreated});
    s.Run();
}

void Delete(Connection& c, const std::array<std::string, 2>& players) {
    c.Prepare("DELETE FROM friends WHERE first = ?1 AND second = ?2")
        .Bind(1, players[0])
        .Bind(2, players[1])
        .Run();
}

}  // namespace server::store::friends
