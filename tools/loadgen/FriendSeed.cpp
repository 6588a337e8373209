/*
 * Fills a database with accounts, sessions and friendships, and writes the matching session
 * tickets to a text file. SeedFriends opens the store first, then walks the player numbers inside
 * one transaction, adding a player's rows and friend pairs before writing his ticket, so line n +
 * 1 of the file belongs to player n. Exceptions on the way become one line on standard error and a
 * false result.
 */
#include "FriendSeed.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "http/Authenticator.h"
#include "http/Security.h"
#include "social/Relation.h"
#include "store/FriendTable.h"
#include "store/Sqlite.h"

namespace loadgen {
namespace {

namespace store = server::store;

std::string PlayerId(int i) {
    // Sixteen hex digits and the terminating zero: player 10 becomes 000000001000000A.
    char id[17];
    std::snprintf(id, sizeof id, "%016X", 0x10000000u + static_cast<unsigned>(i));
    return id;
}

void AddPlayer(store::sqlite::Connection& c, int i, const std::string& ticket, std::int64_t now) {
    const auto id = PlayerId(i);
    c.Prepare(
         "INSERT INTO accounts (playfab_id, entity_id, created, display_name) "
         "VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, id)
        .Bind(2, "E" + id)
        .Bind(3, now)
        .Bind(4, "Player " + std::to_string(i))
        .Run();
    // The row holds the token's hash; the token itself goes to the ticket file.
    c.Prepare("INSERT INTO sessions (token_hash, playfab_id, expires) VALUES (?1, ?2, ?3)")
        .Bind(1, server::http::HashToken(ticket))
        .Bind(2, id)
        .Bind(3, now + server::http::Authenticator::kSessionSeconds)
        .Run();
}

void AddFriends(store::sqlite::Connection& c, int i, const FriendSeedOptions& o) {
    // A player saves just the forward half of his friends, and the players before him save the
    // rest. With 10000 players and 50 friends, player 0 saves 1 to 25 and is saved by 9975 to
    // 9999, since the modulo closes the ring. The pairs stay distinct while players exceeds
    // friendsEach.
    for (int step = 1; step <= o.friendsEach / 2; ++step) {
        store::FriendRelation r;
        r.players = server::social::PairOf(PlayerId(i), PlayerId((i + step) % o.players));
        r.link = store::FriendLink::Friends;
        store::friends::Save(c, r);
    }
}

}  // namespace

bool SeedFriends(const FriendSeedOptions& o) {
    try {
        // Opening the store brings the schema up to date; the rows go in one transaction.
        store::OpenSqliteStore(o.database, 1).reset();
        store::sqlite::Connection c(o.database);
        std::ofstream tickets(o.ticketsFile);
        const std::int64_t now = std::time(nullptr);
        store::sqlite::Transaction t(c);
        for (int i = 0; i < o.players; ++i) {
            const auto ticket = server::http::NewToken();
            AddPlayer(c, i, ticket, now);
            AddFriends(c, i, o);
            tickets << ticket << '\n';
        }
        t.Commit();
        if (!tickets.flush())
            throw std::runtime_error("cannot write " + o.ticketsFile);
    } catch (const std::exception& e) {
        std::cerr << "checkers-loadgen: " << e.what() << '\n';
        return false;
    }
    return true;
}

}  // namespace loadgen
