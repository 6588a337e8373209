#pragma once

#include <string>

namespace loadgen {

// A database of players who are all friends of their neighbours, for friend list refreshes.
struct FriendSeedOptions {
    std::string database;
    std::string ticketsFile;  // one session ticket a line, written for the load
    int players = 10000;
    int friendsEach = 50;  // even: half of them on each side in a ring of players
};

// Writes the accounts, their sessions and relations in one transaction; false with a line on
// standard error when the database cannot be written.
bool SeedFriends(const FriendSeedOptions& options);

}  // namespace loadgen
