#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "social/FriendTypes.h"

namespace social {

// A friend's score, rank and choices, as the rating service tells them.
struct FriendData {
    int64_t Score = -1;
    int64_t Rank = -1;  // -1: unknown, kept as it was
    std::string avatarSelection;
    int badgeSelection = 0;
};

// Where friend data comes from: one read at a time; `done` gets none on failure.
class FriendDataSource {
  public:
    virtual ~FriendDataSource() = default;
    virtual void Fetch(const std::string& playFabId,
                       std::function<void(std::optional<FriendData>)> done) = 0;
};

// Fetches friends' data one friend at a time (the rating service has one slot for another
// player's score). It queues ids, not entries: each id is looked up in the friend map when its
// turn comes and again when its answer arrives, so a friend who left the list meanwhile is
// skipped and a late answer for him is dropped.
class FriendDataQueue {
  public:
    using Lookup = std::function<Friend*(const std::string& playFabId)>;

    FriendDataQueue(FriendDataSource& source, Lookup lookup);
    ~FriendDataQueue();
    FriendDataQueue(const FriendDataQueue&) = delete;
    FriendDataQueue& operator=(const FriendDataQueue&) = delete;

    // Queues the friend's fetch; an empty or "INVALID" id is not queued.
    void RequestLeaderboard(const std::string& playFabId);
    // Forgets every queued id (an account switch); an answer still out is dropped.
    void Clear();

    bool RequestRunning() const { return Active.has_value(); }
    const std::deque<std::string>& Callbacks() const { return callbacks_; }

    // The entry whose data arrived.
    engine::Event<Friend&> OnDataReceived;

  private:
    void StartNext();
    void Arrived(uint64_t generation, const std::optional<FriendData>& data);

    FriendDataSource& source_;
    Lookup lookup_;
    std::deque<std::string> callbacks_;
    std::optional<std::string> Active;
    // Tells an answer of the current fetch from one of a fetch before Clear.
    uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace social
