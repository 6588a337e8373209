#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "social/FriendDataQueue.h"

namespace progression {
class ScoreService;
}

namespace social {

// Friend data from the rating service: the bucket lists when missing, the friend's score, then
// his rank in the active rule set (waiting for it when the service has to load it first).
// Serves one fetch at a time, as the queue asks.
class ScoreFriendData final : public FriendDataSource {
  public:
    explicit ScoreFriendData(progression::ScoreService& scores) : scores_(scores) {}

    void Fetch(const std::string& playFabId,
               std::function<void(std::optional<FriendData>)> done) override;

  private:
    void ReadScore();
    void ReadRank();
    void Finish(std::optional<FriendData> data);

    progression::ScoreService& scores_;
    std::string id_;
    std::function<void(std::optional<FriendData>)> done_;
    FriendData data_;
    engine::Subscription waiting_;
};

}  // namespace social
