#include "match/Referee.h"

#include <mutex>

#include "rules/Checkers.h"

namespace server::match {

using rules::Checkers;
using rules::Players;

namespace {

// The rules read their limits from the process-wide active rule set. Until they take the limits
// as a value, a turn switches that set for its duration, one turn at a time.
class ActiveRuleSet {
  public:
    // Written only when it differs: a game that embeds the server reads the same value.
    explicit ActiveRuleSet(rules::RuleSet ruleSet) : lock_(Mutex()) {
        auto& data = rules::RulesData::Instance();
        previous_ = data.activeRuleSet;
        if (previous_ != ruleSet)
            data.activeRuleSet = ruleSet;
    }
    ~ActiveRuleSet() {
        auto& data = rules::RulesData::Instance();
        if (data.activeRuleSet != previous_)
            data.activeRuleSet = previous_;
    }
    ActiveRuleSet(const ActiveRuleSet&) = delete;
    ActiveRuleSet& operator=(const ActiveRuleSet&) = delete;

  private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> lock_;
    rules::RuleSet previous_ = rules::RuleSet::Brazilian;
};

rules::GameEnd EndFor(Players winner) {
    switch (winner) {
        case Players::Player1:
            return rules::GameEnd::Player1Wins;
        case Players::Player2:
            return rules::GameEnd::Player2Wins;
        case Players::None:
            return rules::GameEnd::Draw;
        case Players::Undefined:
            break;
    }
    return rules::GameEnd::Running;
}

// The steps on the board; false when one is refused or the turn does not end with the last.
bool PlaySteps(rules::Board& board, Players side, std::span<const Step> steps, bool& captured,
               bool& crowned) {
    bool mandatory = false;
    rules::CoordsList between;
    Checkers::CheckForWinner(0, board, side, mandatory, &between);
    captured = mandatory;
    rules::ActionConfig config{side, std::nullopt, 0, Players::Undefined};
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i > 0 && !config.ActiveSelection)
            return false;  // a step after the turn ended
        if (!config.ActiveSelection) {
            config.ActiveSelection =
                Checkers::DoSelect(steps[i].from, board, mandatory, side, true, false);
            if (!config.ActiveSelection)
                return false;
        } else if (config.ActiveSelection->Position() != steps[i].from) {
            return false;  // a capture goes on only from its landing square
        }
        const auto rank = config.ActiveSelection->Rank;
        const auto moved =
            Checkers::DoAction(steps[i].to, board, nullptr, mandatory, config, &between, true);
        if (!moved)
            return false;
        crowned = moved->Rank != rank;
    }
    return !config.ActiveSelection;  // stopping in the middle of a capture is refused
}

}  // namespace

std::optional<TurnResult> ApplyTurn(const Position& position, rules::RuleSet ruleSet,
                                    std::span<const Step> steps, int emptyTurnLimit) {
    if (steps.empty())
        return std::nullopt;
    ActiveRuleSet active(ruleSet);
    TurnResult result{position, rules::GameEnd::Running};
    bool captured = false;
    bool crowned = false;
    if (!PlaySteps(result.next.board, position.toMove, steps, captured, crowned))
        return std::nullopt;
    result.next.toMove = rules::Opponent(position.toMove);
    result.next.emptyTurns = captured || crowned ? 0 : position.emptyTurns + 1;
    bool mandatory = false;
    const Players winner = result.next.emptyTurns >= emptyTurnLimit
                               ? Players::None
                               : Checkers::CheckForWinner(0, result.next.board, result.next.toMove,
                                                          mandatory, nullptr);
    result.next.board.ClearMarks(rules::Board::AllSquares);
    result.end = EndFor(winner);
    return result;
}

}  // namespace server::match
