/*
 * Fetches friends' data strictly one after another. A requested id waits in callbacks_ until
 * StartNext finds it still listed and marks it Active; Arrived then copies the answer into the
 * entry, tells the listeners and starts the next fetch. A raised generation_ makes answers from
 * before Clear count for nothing.
 */
#include "social/FriendDataQueue.h"

#include <memory>

namespace social {

FriendDataQueue::FriendDataQueue(FriendDataSource& source, Lookup lookup)
    : source_(source), lookup_(std::move(lookup)) {}

// Callbacks still out share this flag, so a late answer reads it and not the destroyed queue.
FriendDataQueue::~FriendDataQueue() {
    *alive_ = false;
}

void FriendDataQueue::RequestLeaderboard(const std::string& playFabId) {
    if (playFabId.empty() || playFabId == Friend::INVALID_ID)
        return;
    callbacks_.push_back(playFabId);
    if (!Active)
        StartNext();
}

void FriendDataQueue::Clear() {
    callbacks_.clear();
    Active.reset();
    ++generation_;
}

void FriendDataQueue::StartNext() {
    while (!callbacks_.empty()) {
        std::string id = std::move(callbacks_.front());
        callbacks_.pop_front();
        if (!lookup_(id))
            continue;  // left the list while it waited
        // Set before Fetch, so that an answer given during the call already finds its id here.
        Active = id;
        const uint64_t generation = generation_;
        source_.Fetch(id, [this, alive = alive_, generation](std::optional<FriendData> data) {
            if (*alive)
                Arrived(generation, data);
        });
        return;
    }
    Active.reset();
}

void FriendDataQueue::Arrived(uint64_t generation, const std::optional<FriendData>& data) {
    if (generation != generation_ || !Active)
        return;
    const std::string id = *Active;
    // Freed before the event, so a listener's new request can start at once.
    Active.reset();
    Friend* entry = lookup_(id);
    if (data && entry) {
        entry->Score = data->Score;
        entry->avatarSelection = data->avatarSelection;
        entry->badgeSelection = data->badgeSelection;
        if (data->Rank != -1) {
            entry->Rank = data->Rank;
            OnDataReceived.Raise(*entry);
        }
    }
    // The listener may have queued more; the next fetch starts only when none is out.
    if (!Active)
        StartNext();
}

}  // namespace social
