#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/ScoreService.h"

namespace progression {

// The next leaderboard reset, followed live from "meta/leaderboard/reset". When the operator
// starts a new season the bucket lists and the own score are read again.
class SeasonClock {
  public:
    static constexpr const char* RESET_PATH = "meta/leaderboard/reset";

    // Starts following once the database is ready.
    SeasonClock(FirebaseConnector& connector, ScoreService& scores);
    SeasonClock(const SeasonClock&) = delete;
    SeasonClock& operator=(const SeasonClock&) = delete;

    // Unix seconds of the next reset; none while unknown.
    std::optional<int64_t> GetResetTimestamp() const { return resetTimestamp_; }
    void Follow();

    // True with a known time; false when the read failed.
    engine::Event<bool> OnResetTimeout;

  private:
    void Arrived(const DatabaseResult& result);

    FirebaseConnector& connector_;
    ScoreService& scores_;
    std::optional<int64_t> resetTimestamp_;
    bool seen_ = false;
    bool ended_ = false;
    std::unique_ptr<DatabaseListener> listener_;
    engine::Subscription init_;
};

}  // namespace progression
