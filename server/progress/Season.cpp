/*
 * Collects the removal of the stored scores and rank data and the next reset time into one commit
 * to the store. A ScoreTable already in memory is not touched.
 */
#include "progress/Season.h"

#include "progress/Progress.h"
#include "progress/ScoreTable.h"

namespace server::progress {

store::UnixTime StartSeason(store::Store& store, store::UnixTime now) {
    store::TreeCommit commit;
    auto all = store.ReadTree("all_scores");
    // Score fields a record does not hold get no write.
    if (all.is_object())
        for (auto& [id, record] : all.items())
            for (auto* field : ScoreTable::kIndexed)
                if (record.is_object() && record.contains(field))
                    commit.writes.emplace_back("all_scores/" + id + "/" + field, nullptr);
    commit.writes.emplace_back("ranks", nullptr);
    auto reset = now + kSeasonSeconds;
    commit.writes.emplace_back(kResetPath, reset);
    store.CommitTrees({commit});
    return reset;
}

}  // namespace server::progress
