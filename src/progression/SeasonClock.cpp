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
    if (!result.Value.is_number_integer()) {
        resetTimestamp_.reset();
        OnResetTimeout.Raise(false);
        return;
    }
    const int64_t value = result.Value.get<int64_t>();
    const bool changed = seen_ && resetTimestamp_ != value;
    seen_ = true;
    resetTimestamp_ = value;
    OnResetTimeout.Raise(true);
    if (changed) {
        // A new season: the table starts again.
        scores_.UpdateMeta();
        scores_.UpdatePlayerScore();
    }
}

}  // namespace progression
