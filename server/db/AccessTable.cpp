#include "db/AccessTable.h"

#include "db/TreePath.h"

namespace server::db {

namespace {

// The row whose prefix is the path or one of its ancestors.
const AccessRule* RuleFor(const std::string& path) {
    for (const AccessRule& rule : AccessRules())
        if (path.size() >= rule.prefix.size() && Related(path, rule.prefix))
            return &rule;
    return nullptr;
}

bool Allowed(Access access, const AccessRule& rule, const std::string& path,
             const std::string& caller) {
    switch (access) {
        case Access::Everyone:
            return true;
        case Access::Owner: {
            const std::string own = rule.prefix + "/" + caller;
            return !caller.empty() && path.size() >= own.size() && Related(path, own);
        }
        case Access::Nobody:
            break;
    }
    return false;
}

}  // namespace

const std::vector<AccessRule>& AccessRules() {
    // Scores, ranks, statistics and achievements are written by the server's functions only;
    // each player's match history is private and the only place a player writes directly.
    static const std::vector<AccessRule> rules = {
        {"meta/versions", Access::Everyone, Access::Nobody},
        {"meta/leaderboard/reset", Access::Everyone, Access::Nobody},
        {"all_scores", Access::Everyone, Access::Nobody},
        {"ranks", Access::Everyone, Access::Nobody},
        {"player_statistics", Access::Everyone, Access::Nobody},
        {"achievements", Access::Everyone, Access::Nobody},
        {"all_matches", Access::Owner, Access::Owner},
    };
    return rules;
}

bool MayRead(const std::string& path, const std::string& caller) {
    const AccessRule* rule = RuleFor(path);
    return rule && Allowed(rule->read, *rule, path, caller);
}

bool MayWrite(const std::string& path, const std::string& caller) {
    const AccessRule* rule = RuleFor(path);
    return rule && Allowed(rule->write, *rule, path, caller);
}

}  // namespace server::db
