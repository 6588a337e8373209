#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "db/Query.h"

namespace server::progress {

// "all_scores" in memory, with one ordered index per score child, so that the leaderboard's
// ordered and bounded reads cost a look-up and the page instead of a sort of every record.
// The server is the only writer of these records; it keeps the table and the store alike.
class ScoreTable {
  public:
    static constexpr std::array<const char*, 2> kIndexed = {"score", "score_br"};

    void Load(const nlohmann::json& all);
    void Put(const std::string& id, nlohmann::json record);
    // The stored record, or null.
    const nlohmann::json& Find(const std::string& id) const;
    // A child of the stored record, or null.
    const nlohmann::json& Find(const std::string& id, const char* child) const;

    // The answer of an ordered read of "all_scores" as the general query gives it; none when
    // the read is not ordered by an indexed child.
    std::optional<nlohmann::ordered_json> Read(const db::Query& query) const;

  private:
    struct Entry {
        nlohmann::json value;  // the child's value, null when absent
        std::string id;
    };
    struct Bound {
        const nlohmann::json* value;
        bool after;  // past every entry of that value
    };
    struct Less {
        using is_transparent = void;
        bool operator()(const Entry& a, const Entry& b) const;
        bool operator()(const Entry& a, const Bound& b) const;
        bool operator()(const Bound& a, const Entry& b) const;
    };
    using Index = std::set<Entry, Less>;

    std::unordered_map<std::string, nlohmann::json> records_;
    std::array<Index, kIndexed.size()> indexes_;
};

}  // namespace server::progress
