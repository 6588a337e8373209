#pragma once

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/Store.h"

namespace server::social {

// The players' signs of life, kept in memory only: a friend list refresh (the heartbeat) and the
// polls of a running match. Safe from any thread.
class Presence {
  public:
    void Seen(const std::string& player, store::UnixMs now);
    void InMatch(const std::string& player, store::UnixMs now);
    void LeftMatch(const std::string& player);

    // The presence tag names with their times ("time_<ms>", "game_<ms>"), newest first.
    std::vector<std::string> TagsOf(const std::string& player) const;

  private:
    struct Signs {
        store::UnixMs seen = 0;  // 0: none
        store::UnixMs inMatch = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Signs> players;
    };
    Shard& ShardOf(const std::string& player) const;

    mutable std::array<Shard, 64> shards_;
};

}  // namespace server::social
