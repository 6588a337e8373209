#pragma once

#include <array>
#include <cstddef>

namespace server::store::pg {

// One numbered file of server/store/migrations, built into the program.
struct Migration {
    const char* name;
    const char* sql;
};

// Generated at build time from the migration files, in their order.
extern const std::array<Migration, CHECKERS_PG_MIGRATIONS> kMigrations;

}  // namespace server::store::pg
