#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "match/Clock.h"
#include "match/Referee.h"
#include "rules/RuleSet.h"
#include "settings/Storage.h"
#include "store/Store.h"

namespace server::match {

struct MatchSettings {
    double turnSeconds = 37.5;  // the designers' turn length
    double turnGraceSeconds = 3;
    int emptyTurnLimit = settings::Storage::DEFAULT_EMPTY_MOVE_LIMIT;
};

// A match not yet prepared, on the start position.
store::MatchRecord NewMatch(const std::string& id, rules::RuleSet ruleSet,
                            std::array<std::string, 2> members, store::UnixMs now);

// Who may create a friend match "A:B" (A invited B): the rule set of the invitation that allows
// it now, or none; and the note that its match was created.
struct FriendMatchGate {
    std::function<std::optional<rules::RuleSet>(const std::string& inviter,
                                                const std::string& invitee)>
        permit;
    std::function<void(const std::string& inviter, const std::string& invitee)> created;
};

// The matches the server referees: it keeps every match's board, checks each turn, decides
// time-outs on its own clock and records the outcome. Calls for one match run one at a time.
class Matches {
  public:
    Matches(store::Store& store, MatchSettings settings, Clock clock)
        : store_(store), settings_(settings), clock_(std::move(clock)) {}

    // Without a gate no friend match is ever created.
    void SetFriendGate(FriendMatchGate gate) { gate_ = std::move(gate); }

    enum class PrepareResult { Ok, NotMember };
    // A friend match id "A:B" is created by a prepare of A or B that the gate allows, under the
    // invitation's rule set; the match then runs as any other.
    PrepareResult Prepare(const std::string& caller, const std::string& matchId);
    // The caller's turn in the sender's own orientation; false when refused (nothing changes).
    bool Action(const std::string& caller, const std::string& matchId, const std::string& source,
                const std::string& target);
    // The caller claims that the opponent's turn ran out.
    bool Timeout(const std::string& caller, const std::string& matchId);
    // ended: the board already decided the game; else the caller gives up.
    bool Leave(const std::string& caller, const std::string& matchId, bool ended);

    struct Group {
        std::vector<store::SharedRecord> records;
        std::array<std::string, 2> members;
        bool running = false;
    };
    // The shared data for a member of the match; none for anybody else.
    std::optional<Group> Read(const std::string& caller, const std::string& matchId);

    // What both players record of a match: its accepted turns as the caller sees the board.
    struct Game {
        rules::RuleSet ruleSet = rules::RuleSet::Brazilian;
        std::array<std::string, 2> members;
        std::string starter;  // who moved first; empty while the match is prepared
        std::vector<store::MatchTurn> turns;
        bool ended = false;
        std::string winner;  // empty for a draw (or a match still running)
        store::UnixMs endedAt = 0;
    };
    // None for anybody but a member.
    std::optional<Game> GameOf(const std::string& caller, const std::string& matchId);

  private:
    std::mutex& LockFor(const std::string& matchId);
    store::UnixMs Stamp(store::MatchRecord& match) const;
    void End(store::MatchUpdate& update, std::optional<int> winner, const char* reason) const;

    // The winner of an ended match: the board's verdict after its turns, else the one who did
    // not leave (or run out of time).
    std::string DecidedWinner(const store::MatchRecord& match, const Game& game,
                              const std::vector<store::SharedRecord>& records) const;

    std::optional<store::MatchRecord> CreateFriendMatch(const std::string& caller,
                                                        const std::string& matchId);

    store::Store& store_;
    MatchSettings settings_;
    Clock clock_;
    FriendMatchGate gate_;
    std::array<std::mutex, 4096> locks_;  // by a hash of the match id
};

// The two players of a friend match id "A:B", none when the id has another form.
std::optional<std::array<std::string, 2>> FriendMembers(const std::string& matchId);

}  // namespace server::match
