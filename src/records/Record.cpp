/*
 * Builds a PdnGame from the facts of a match. The tags come first, then the turns are played
 * through the rules one by one from the start position. That replay checks each turn and shows
 * whether it captured, which the notation needs.
 */
#include "records/Record.h"

#include <bit>

#include "records/Colours.h"
#include "records/Fen.h"
#include "records/GameType.h"
#include "records/Replay.h"

namespace records {
std::string ResultToken(rules::RuleSet ruleSet, rules::GameEnd end) {
    if (end == rules::GameEnd::Running)
        return "*";
    if (end == rules::GameEnd::Draw)
        return "1/2-1/2";
    // The score follows who opens, not a fixed player: a Player1 win is "1-0" only if Player1
    // moves first under this rule set.
    const rules::Players winner =
        end == rules::GameEnd::Player1Wins ? rules::Players::Player1 : rules::Players::Player2;
    return winner == FirstMover(ruleSet) ? "1-0" : "0-1";
}

std::optional<PdnGame> RecordOf(const MatchFacts& facts) {
    PdnGame game;
    game.SetTag("Event", facts.event);
    game.SetTag("Site", facts.site);
    game.SetTag("Date", facts.date);
    game.SetTag("Round", facts.round);
    game.SetTag("White", facts.white);
    game.SetTag("Black", facts.black);
    game.result = ResultToken(facts.ruleSet, facts.end);
    game.SetTag("Result", game.result);
    game.SetTag("GameType", std::to_string(GameTypeNumber(facts.ruleSet)));
    // Asked only after the GameType tag is set, since the game is all GameTypeOf receives.
    const Notation notation = GameTypeOf(game).notation;
    rules::TurnPosition position{rules::Board::Initial(), FirstMover(facts.ruleSet), 0};
    if (facts.start) {
        position = *facts.start;
        game.SetTag("FEN", WriteFen(position, notation));
    }
    for (const auto& turn : facts.turns) {
        // position stays the one before the turn until the end of the loop body, so both counts
        // are of the same side: 12 before and 11 after is a capture.
        const int before = std::popcount(position.board.Of(rules::Opponent(position.toMove)));
        const auto result = rules::ApplyTurn(position, facts.ruleSet, turn, kNoDrawLimit);
        // One refused turn discards the whole record, not just the rest of it.
        if (!result)
            return std::nullopt;
        const bool capture =
            std::popcount(result->next.board.Of(rules::Opponent(position.toMove))) < before;
        game.moves.push_back(MoveOf(turn, capture));
        position = result->next;
    }
    return game;
}

}  // namespace records
