/*
 * Stores two times per player, the last sign of life and the last match poll, and turns them into
 * tags on request. Players are spread by hash over shards with a mutex each, so calls for
 * different players seldom wait for each other. Each operation locks a single shard.
 */
#include "social/Presence.h"

#include <functional>

namespace server::social {

Presence::Shard& Presence::ShardOf(const std::string& player) const {
    return shards_[std::hash<std::string>{}(player) % shards_.size()];
}

void Presence::Seen(const std::string& player, store::UnixMs now) {
    auto& shard = ShardOf(player);
    std::lock_guard lock(shard.mutex);
    shard.players[player].seen = now;
}

void Presence::InMatch(const std::string& player, store::UnixMs now) {
    auto& shard = ShardOf(player);
    std::lock_guard lock(shard.mutex);
    shard.players[player].inMatch = now;
}

// Zero means no match, so TagsOf drops the game tag. A player without an entry does not get one
// here.
void Presence::LeftMatch(const std::string& player) {
    auto& shard = ShardOf(player);
    std::lock_guard lock(shard.mutex);
    if (auto it = shard.players.find(player); it != shard.players.end())
        it->second.inMatch = 0;
}

std::vector<std::string> Presence::TagsOf(const std::string& player) const {
    // Copied under the lock, so the strings are built without holding up the shard.
    Signs signs;
    {
        auto& shard = ShardOf(player);
        std::lock_guard lock(shard.mutex);
        if (auto it = shard.players.find(player); it != shard.players.end())
            signs = it->second;
    }
    // A client judges the first presence tag it finds: the newest must come first.
    std::vector<std::string> tags;
    auto time = [&] {
        if (signs.seen)
            tags.push_back("time_" + std::to_string(signs.seen));
    };
    auto game = [&] {
        if (signs.inMatch)
            tags.push_back("game_" + std::to_string(signs.inMatch));
    };
    // Seen at 1000 and polled at 1500 gives "game_1500", "time_1000"; at equal times the time tag
    // leads.
    if (signs.inMatch > signs.seen) {
        game();
        time();
    } else {
        time();
        game();
    }
    return tags;
}

}  // namespace server::social
