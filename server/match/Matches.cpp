/*
 * Runs two-player matches on stored records: members prepare, take turns, claim time-outs and
 * leave, and each accepted change is saved as one MatchUpdate. The changing methods lock the
 * match, load its record, check the caller and the phase, edit a copy and save it, so a refused
 * call stores nothing. The board and the turn history are kept in the first member's view; the
 * second member's moves are mirrored on the way in, and the history is mirrored back for that
 * member on the way out. The shared records such as "Source" and "Leaver" tell the clients what
 * happened, and the winner of an ended match is worked out again from them and the history.
 */
#include "match/Matches.h"

#include <algorithm>
#include <functional>
#include <random>

#include "rules/MoveText.h"

namespace server::match {

using rules::Players;
using store::MatchPhase;

namespace {

// The first member plays Player2, as every client sees itself; the second plays Player1.
Players SideOf(int member) {
    return member == 0 ? Players::Player2 : Players::Player1;
}

// The position in members, 0 or 1, or -1 for a stranger; the methods below use it as their
// membership check.
int MemberIndex(const store::MatchRecord& m, const std::string& caller) {
    auto it = std::find(m.members.begin(), m.members.end(), caller);
    return it == m.members.end() ? -1 : static_cast<int>(it - m.members.begin());
}

// Bit 0 is square (1, 1) and the first coordinate runs fastest: bit 10 gives 10 % 8 + 1 = 3 and 10
// / 8 + 1 = 2. A kings bit counts only where a player's bit is set too.
rules::Board BoardOf(const store::MatchRecord& m) {
    rules::Board board;
    for (int bit = 0; bit < 64; ++bit) {
        const std::uint64_t mask = std::uint64_t{1} << bit;
        const Players owner = (m.player1 & mask)   ? Players::Player1
                              : (m.player2 & mask) ? Players::Player2
                                                   : Players::None;
        if (owner == Players::None)
            continue;
        const auto rank = (m.kings & mask) ? rules::Promotions::King : rules::Promotions::Normal;
        board.Set({bit % 8 + 1, bit / 8 + 1, owner, rank, rules::Specials::None});
    }
    return board;
}

// The way back from BoardOf; both must agree on the order of the bits, or a saved board would come
// back changed.
void StoreBoard(store::MatchRecord& m, const rules::Board& board) {
    m.player1 = board.Player1();
    m.player2 = board.Player2();
    m.kings = board.Kings();
}

// Letters and digits alone, 1 to 64 of them. The colon is thereby excluded, which FriendMembers
// relies on.
bool ValidPlayerId(const std::string& id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

// Works on a copy, so the loaded record still shows the state before the change.
store::MatchUpdate UpdateOf(const store::MatchRecord& m) {
    store::MatchUpdate update;
    update.match = m;
    return update;
}

// The member the board made the winner (the first plays Player2); none for a draw.
std::optional<int> WinnerOf(rules::GameEnd end) {
    // The numbers are indexes into members and must stay the reverse of SideOf.
    if (end == rules::GameEnd::Player2Wins)
        return 0;
    if (end == rules::GameEnd::Player1Wins)
        return 1;
    return std::nullopt;
}

// The texts of the steps, on the board turned round when mirrored.
store::MatchTurn TurnText(const std::vector<Step>& steps, bool mirrored) {
    store::MatchTurn turn;
    for (const auto& step : steps) {
        // Chosen before source grows, so it is empty for the first step and ";" from the second
        // on, for source and target alike.
        const char* joint = turn.source.empty() ? "" : ";";
        turn.source += joint + (mirrored ? Mirror(step.from) : step.from).ToString();
        turn.target += joint + (mirrored ? Mirror(step.to) : step.to).ToString();
    }
    return turn;
}

// The first record with the key counts; a missing one reads as an empty text.
std::string ValueOf(const std::vector<store::SharedRecord>& records, const std::string& key) {
    for (const auto& record : records)
        if (record.key == key)
            return record.value;
    return "";
}

// One generator for each thread, so calls for different matches need no lock around it.
int RandomMember() {
    thread_local std::mt19937 random{std::random_device{}()};
    return static_cast<int>(random() % 2);
}

}  // namespace

store::MatchRecord NewMatch(const std::string& id, rules::RuleSet ruleSet,
                            std::array<std::string, 2> members, store::UnixMs now) {
    store::MatchRecord m;
    m.id = id;
    // Stored by name; Action and GameOf parse it back and fall back to Brazilian for a name they
    // do not know.
    m.ruleSet = rules::RuleSetName(ruleSet);
    m.members = std::move(members);
    StoreBoard(m, rules::Board::Initial());
    m.turnBegan = now;
    return m;
}

// "anna:ben" gives anna as the first member and ben as the second, which also settles their sides.
// "a:b:c" fails because "b:c" is no valid id, and "anna:anna" because a match needs two players.
// Prepare takes any id that passes for a friend match.
std::optional<std::array<std::string, 2>> FriendMembers(const std::string& matchId) {
    auto colon = matchId.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::array<std::string, 2> members{matchId.substr(0, colon), matchId.substr(colon + 1)};
    if (!ValidPlayerId(members[0]) || !ValidPlayerId(members[1]) || members[0] == members[1])
        return std::nullopt;
    return members;
}

// A fixed set of mutexes shared by all matches through the hash of the id. Two matches may get the
// same one, so a thread must not hold two of these locks at once.
std::mutex& Matches::LockFor(const std::string& matchId) {
    return locks_[std::hash<std::string>{}(matchId) % locks_.size()];
}

// Every write of a group gets a later time than the one before, even within one millisecond.
store::UnixMs Matches::Stamp(store::MatchRecord& match) const {
    // With 1000 stored and the clock at 1000, or set back to 990, the result is 1001. The new time
    // goes into the record itself, so it has to be saved with the writes that carry it.
    match.lastUpdated = std::max(clock_(), match.lastUpdated + 1);
    return match.lastUpdated;
}

// Marks the match as ended and fills in the outcome, with an empty winner for a draw. The turn
// count is copied here, so it must be up to date before the call; saving is left to the caller.
void Matches::End(store::MatchUpdate& update, std::optional<int> winner, const char* reason) const {
    auto& m = update.match;
    m.phase = MatchPhase::Ended;
    m.ended = clock_();
    update.outcome = store::Outcome{m.id,   m.ruleSet, m.members, winner ? m.members[*winner] : "",
                                    reason, m.turns,   m.ended};
}

// A fresh friend match when the caller is one of its two players and the gate allows it now.
std::optional<store::MatchRecord> Matches::CreateFriendMatch(const std::string& caller,
                                                             const std::string& matchId) {
    auto friends = FriendMembers(matchId);
    if (!friends || std::find(friends->begin(), friends->end(), caller) == friends->end() ||
        !gate_.permit)
        return std::nullopt;
    // The gate is asked with the members in the order of the id, whoever calls. No rule set from
    // it means no match.
    auto ruleSet = gate_.permit((*friends)[0], (*friends)[1]);
    if (!ruleSet)
        return std::nullopt;
    return NewMatch(matchId, *ruleSet, *friends, clock_());
}

Matches::PrepareResult Matches::Prepare(const std::string& caller, const std::string& matchId) {
    std::lock_guard lock(LockFor(matchId));
    store::MatchUpdate update;
    auto found = store_.FindMatch(matchId);
    // A friend id can be played again and again: an ended match is replaced by a fresh one under
    // the same id. If that is not allowed now, found becomes empty and the caller is told
    // NotMember.
    if (FriendMembers(matchId) && (!found || found->phase == MatchPhase::Ended)) {
        found = CreateFriendMatch(caller, matchId);
        update.fresh = true;
    }
    if (!found)
        return PrepareResult::NotMember;
    int member = MemberIndex(*found, caller);
    if (member < 0)
        return PrepareResult::NotMember;
    if (found->phase != MatchPhase::Preparing || (found->prepared[member] && !update.fresh))
        return PrepareResult::Ok;  // preparing again changes nothing
    update.match = *found;
    auto& m = update.match;
    m.prepared[static_cast<size_t>(member)] = true;
    // The second member to prepare starts the game, and a random one of the two gets the first
    // turn.
    if (m.prepared[0] && m.prepared[1]) {
        // Only now are there more than three records: the clients' sign that both are there.
        const int starter = RandomMember();
        m.phase = MatchPhase::Running;
        m.onTurn = starter;
        m.turnBegan = clock_();
        auto at = Stamp(m);
        // "ActivePlayer" names the member who is not on turn: here the one who does not start, and
        // in Action the one who has just moved. All four records share one time.
        update.writes = {{"StartPlayer", m.members[starter], at, caller},
                         {"ActivePlayer", m.members[1 - starter], at, caller},
                         {"Source", "0/0", at, caller},
                         {"Target", "0/0", at, caller}};
    }
    // Saved for the first member too, so that the second finds the match half prepared. The
    // created callback runs after the save but still under the lock, so it must not call a method
    // here that locks.
    store_.SaveMatch(update);
    if (update.fresh && gate_.created)
        gate_.created(m.members[0], m.members[1]);
    return PrepareResult::Ok;
}

bool Matches::Action(const std::string& caller, const std::string& matchId,
                     const std::string& source, const std::string& target) {
    // Parsed before the lock is taken, so a malformed turn does not hold up the match.
    auto steps = rules::ParseTurn(source, target);
    if (!steps)
        return false;
    std::lock_guard lock(LockFor(matchId));
    auto found = store_.FindMatch(matchId);
    if (!found || found->phase != MatchPhase::Running)
        return false;
    const int member = MemberIndex(*found, caller);
    if (member < 0 || member != found->onTurn)
        return false;
    // The second member sees the board turned round; from here on the steps are in the stored
    // view.
    if (member == 1)
        for (auto& step : *steps)
            step = {Mirror(step.from), Mirror(step.to)};
    auto ruleSet = rules::ParseRuleSet(found->ruleSet).value_or(rules::RuleSet::Brazilian);
    Position position{BoardOf(*found), SideOf(member), found->emptyTurns};
    // Validates and plays the whole turn at once; if any of it is refused, there is no result and
    // the record stays as it was.
    auto result = ApplyTurn(position, ruleSet, *steps, settings_.emptyTurnLimit);
    if (!result)
        return false;

    auto update = UpdateOf(*found);
    auto& m = update.match;
    StoreBoard(m, result->next.board);
    // The turn passes on even if the game ends below; Running is checked before onTurn, so that
    // does no harm.
    m.onTurn = 1 - member;
    m.emptyTurns = result->next.emptyTurns;
    m.turns += 1;
    update.turn = TurnText(*steps, false);  // the steps are in the first member's view now
    m.turnBegan = clock_();
    auto at = Stamp(m);
    // The clients get the texts as the caller sent them, in the caller's own view, unlike
    // update.turn.
    update.writes = {{"Source", source, at, caller},
                     {"Target", target, at, caller},
                     {"ActivePlayer", caller, at, caller}};
    if (result->end != rules::GameEnd::Running)
        End(update, WinnerOf(result->end), "board");
    store_.SaveMatch(update);
    return true;
}

bool Matches::Timeout(const std::string& caller, const std::string& matchId) {
    std::lock_guard lock(LockFor(matchId));
    auto found = store_.FindMatch(matchId);
    if (!found || found->phase != MatchPhase::Running)
        return false;
    const int member = MemberIndex(*found, caller);
    // Only the waiting member may claim, never the one whose time is running.
    if (member < 0 || found->onTurn != 1 - member)
        return false;
    // In milliseconds, like the clock: 37.5 and 3 seconds make 40500, so a claim at 40499 is
    // refused and one at 40500 is accepted.
    const double limit = (settings_.turnSeconds + settings_.turnGraceSeconds) * 1000;
    if (static_cast<double>(clock_() - found->turnBegan) < limit)
        return false;
    auto update = UpdateOf(*found);
    // The member who ran out of time is recorded as the leaver, which is how DecidedWinner later
    // finds the winner.
    update.writes = {{"Leaver", found->members[1 - member], Stamp(update.match), caller}};
    End(update, member, "timeout");
    store_.SaveMatch(update);
    return true;
}

bool Matches::Leave(const std::string& caller, const std::string& matchId, bool ended) {
    std::lock_guard lock(LockFor(matchId));
    auto found = store_.FindMatch(matchId);
    if (!found)
        return false;
    const int member = MemberIndex(*found, caller);
    if (member < 0)
        return false;
    // Nothing to change, yet a success: leaving twice, or after the other member left, keeps the
    // first result. A match still being prepared is left as it is.
    if (ended || found->phase != MatchPhase::Running)
        return true;
    auto update = UpdateOf(*found);
    update.writes = {{"Leaver", caller, Stamp(update.match), caller}};
    End(update, 1 - member, "leave");
    store_.SaveMatch(update);
    return true;
}

std::optional<Matches::Group> Matches::Read(const std::string& caller, const std::string& matchId) {
    auto found = store_.FindMatch(matchId);
    if (!found || MemberIndex(*found, caller) < 0)
        return std::nullopt;
    return Group{store_.GetSharedData(matchId), found->members,
                 found->phase == MatchPhase::Running};
}

std::optional<Matches::Game> Matches::GameOf(const std::string& caller,
                                             const std::string& matchId) {
    auto found = store_.FindMatch(matchId);
    // A missing match and a stranger both become -1 and get the same empty answer.
    const int member = found ? MemberIndex(*found, caller) : -1;
    if (member < 0)
        return std::nullopt;
    const auto records = store_.GetSharedData(matchId);
    Game game{.ruleSet = rules::ParseRuleSet(found->ruleSet).value_or(rules::RuleSet::Brazilian),
              .members = found->members,
              .starter = ValueOf(records, "StartPlayer"),
              .turns = store_.GetMatchTurns(matchId),
              .ended = found->phase == MatchPhase::Ended,
              .endedAt = found->ended};
    // Has to come before the mirroring below, because the replay needs the turns in the first
    // member's view.
    if (game.ended)
        game.winner = DecidedWinner(*found, game, records);
    // A turn whose text does not parse is passed on unchanged.
    if (member == 1)
        for (auto& turn : game.turns)
            if (auto steps = rules::ParseTurn(turn.source, turn.target))
                turn = TurnText(*steps, true);
    return game;
}

// Replays the stored turns from the initial board, beginning with the starter's side. If the board
// ends the game, that decides, with an empty text for a draw.
std::string Matches::DecidedWinner(const store::MatchRecord& match, const Game& game,
                                   const std::vector<store::SharedRecord>& records) const {
    Position position{rules::Board::Initial(), SideOf(game.starter == match.members[0] ? 0 : 1), 0};
    for (const auto& turn : game.turns) {
        const auto steps = rules::ParseTurn(turn.source, turn.target);
        const auto result =
            steps ? ApplyTurn(position, game.ruleSet, *steps, settings_.emptyTurnLimit)
                  : std::nullopt;
        // A turn that cannot be replayed ends the search on the board, and the leaver decides.
        if (!result)
            break;
        if (result->end != rules::GameEnd::Running) {
            const auto winner = WinnerOf(result->end);
            return winner ? match.members[*winner] : "";
        }
        position = result->next;
    }
    // Reached when the board gave no end, as after a time-out or a leave: the member who is not
    // the leaver wins.
    const std::string leaver = ValueOf(records, "Leaver");
    return leaver == match.members[0] ? match.members[1] : match.members[0];
}

}  // namespace server::match
