#include "progression/SeasonClock.h"

#include "engine/Log.h"

namespace progression {

SeasonClock::SeasonClock(FirebaseConnector& connector, ScoreService& scores)
    : connector_(connector), scores_(scores) {
    init_ = connector_.OnInit.Subscribe([this] { Follow(); });
    if (connector_.IsInited())
        Follow();
}

void SeasonClock::Follow() {
    if ((listener_ && !ended_) || !connector_.IsInited())
        return;
    seen_ = false;
    ended_ = false;
    // The listener lives in this object: no answer comes after it is gone.
    listener_ = connector_.Database().Listen(RESET_PATH,
                                             [this](DatabaseResult result) { Arrived(result); });
}

void SeasonClock::Arrived(const DatabaseResult& result) {
    if (!result.Ok) {
        engine::Log::Warning("Uncompleted task end " + result.Error);
        // The stream has ended; the next Follow starts a new one.
        ended_ = true;
        OnResetTimeout.Raise(false);
        return;
    }
    std::optional<int64_t> value;
    if (result.Value.is_number_integer())
        value = result.Value.get<int64_t>();
    // The first answer is the season running; every later new time is a new season.
    const bool changed = seen_ && value != resetTimestamp_;
    seen_ = true;
    resetTimestamp_ = value;
    OnResetTimeout.Raise(value.has_value());
    if (changed && value) {
        engine::Log::Info("[SeasonClock] New season, next reset at " + std::to_string(*value));
        scores_.UpdateMeta();
        scores_.UpdatePlayerScore();
    }
}

}  // namespace progression
