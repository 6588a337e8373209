#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Perft.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"

namespace rules::testing {

// Every log line written while it lives.
struct LogCapture {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    engine::LogSinkScope scope{[this](engine::LogLevel level, std::string_view line) {
        lines.emplace_back(level, std::string(line));
    }};
    bool Has(const std::string& line) const {
        for (const auto& entry : lines) {
            if (entry.second == line)
                return true;
        }
        return false;
    }
    bool HasPrefix(const std::string& prefix) const {
        for (const auto& entry : lines) {
            if (entry.second.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
};

inline Coords Sq(const char* name) {
    return {name[0] - 'A' + 1, name[1] - '0'};
}

// A board from (square, piece) pairs: 'm'/'k' a man/king of Player2, 'M'/'K' of Player1.
inline Board Pieces(std::initializer_list<std::pair<const char*, char>> pieces) {
    Board board;
    for (const auto& [square, piece] : pieces) {
        const Coords c = Sq(square);
        const bool second = piece == 'm' || piece == 'k';
        const bool king = piece == 'k' || piece == 'K';
        board.Set({c.X, c.Y, second ? Players::Player2 : Players::Player1,
                   king ? Promotions::King : Promotions::Normal, Specials::None});
    }
    return board;
}

// Every complete turn the side to move has, written as its squares ("C3-E5-G7").
inline std::set<std::string> Turns(const Board& board, Players toMove) {
    std::set<std::string> turns;
    for (const auto& entry :
         perft::Count({board, toMove}, 1, true, probe::Limits::Active()).divide) {
        turns.insert(entry.turn);
    }
    return turns;
}

// A fresh preference store, the given rule set active and the default draw limit.
class RulesTest : public ::testing::Test {
  protected:
    void UseRules(RuleSet ruleSet) {
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        RulesSetConfig::SetRuleSet(ruleSet);
        Checkers::EmptyMoveCounterLimit = settings::Storage::DEFAULT_EMPTY_MOVE_LIMIT;
    }
    void SetUp() override { UseRules(RuleSet::Brazilian); }
    void TearDown() override {
        Checkers::SetMatchLink(nullptr);
        RulesData::Instance().activeRuleSet = RuleSet::Brazilian;
    }
};

}  // namespace rules::testing
