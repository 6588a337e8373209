#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIController.h"
#include "engine/Log.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"

namespace ai::test {

// Pieces by square name: 'M'/'K' a man/king of Player1 (the computer), 'm'/'k' of Player2.
using Pieces = std::initializer_list<std::pair<const char*, char>>;

inline rules::Board BoardOf(Pieces pieces) {
    rules::Board board;
    for (const auto& [square, kind] : pieces) {
        const int32_t x = square[0] - 'A' + 1;
        const int32_t y = square[1] - '0';
        const bool p1 = kind == 'M' || kind == 'K';
        const bool king = kind == 'K' || kind == 'k';
        board.Set({x, y, p1 ? rules::Players::Player1 : rules::Players::Player2,
                   king ? rules::Promotions::King : rules::Promotions::Normal,
                   rules::Specials::None});
    }
    return board;
}

// A match in that position with its obligations marked, as a resumed game has them.
inline rules::Checkers MatchOf(Pieces pieces, rules::Players toMove = rules::Players::Player1) {
    return rules::Checkers(toMove, BoardOf(pieces), false, std::nullopt);
}

inline rules::Coords Square(const char* name) {
    return {name[0] - 'A' + 1, name[1] - '0'};
}

inline AIMove MoveOf(const TreeNode& node) {
    return {{node.Data.originX, node.Data.originY}, {node.Data.targetX, node.Data.targetY}};
}

// Sets the rule set and a default profile, and collects the log lines of the test.
class AiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
        AIController::ActiveConfig = settings::AIConfig{};
    }
    void TearDown() override {
        rules::RulesData::Instance().activeRuleSet = rules::RuleSet::Brazilian;
        AIController::ActiveConfig = settings::AIConfig{};
    }
    void UseRules(rules::RuleSet ruleSet) { rules::RulesData::Instance().activeRuleSet = ruleSet; }
    int LinesContaining(const std::string& text) const {
        int count = 0;
        for (const std::string& line : lines_)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::vector<std::string> lines_;
    engine::LogSinkScope sink_{
        [this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); }};
};

// Hands out the scripted numbers in order and records every range asked for; asking beyond the
// script fails the test.
class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::deque<int32_t> script) : script_(std::move(script)) {}

    RandomSource Source() {
        return [this](int32_t low, int32_t high) {
            asked.emplace_back(low, high);
            if (script_.empty()) {
                ADD_FAILURE() << "unscripted draw from " << low << " to " << high;
                return low;
            }
            const int32_t value = script_.front();
            script_.pop_front();
            return value;
        };
    }

    std::vector<std::pair<int32_t, int32_t>> asked;

  private:
    std::deque<int32_t> script_;
};

}  // namespace ai::test
