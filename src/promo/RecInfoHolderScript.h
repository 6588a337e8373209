#pragma once

#include <string>

#include "engine/Event.h"

namespace engine {
class PreferenceStore;
}

namespace promo {

// The rating prompt's memory: launches, play time, how often the prompt was passed over and
// whether the player rated. Kept in the preference store.
struct RatingState {
    int launchNr = 0;
    int playTimeSecs = 0;  // stored play time, before this run
    int ignoredRates = 0;
    std::string currentApiVersion = "0.0";
    int lastlyRatedStars = 5;
    int maxIgnoreRatesValue = 400000;
    int rtgMinLaunches = 3;
    int rtgMinSecs = 30;
    bool rtgActive = true;
    bool rtgForce = false;
    bool nativeIOSDialog = false;
    bool iOSNewVerReset = false;
    int rtgHighScoreStars = 4;  // not stored
    bool hasRatedThisLaunch = false;

    static RatingState Read(const engine::PreferenceStore& store);
    void Write(engine::PreferenceStore& store, double secondsThisRun) const;

    // The stars are offered: forced, rated in this run, or enough launches and play time while
    // the prompt has been passed over fewer times than allowed.
    bool StarsDue(double secondsThisRun) const;
    // "Rated" is stored as one past the most passes allowed.
    bool HasRated() const { return ignoredRates > maxIgnoreRatesValue; }
    void MarkRated(int stars);
};

// The one rating state of the running game, created on first use; it writes itself to the
// preference store when the app loses focus and when it quits.
class RecInfoHolderScript {
  public:
    static RecInfoHolderScript& Instance();

    RatingState& State() { return state_; }
    // Seconds since the program started (the frame loop's clock).
    static double SecondsThisRun();
    void Save();
    // Reads the stored state again and forgets this run's marks, as a new run of the app
    // would (tests).
    void StartRun();

    // This run counted its launch / its pass over the stars.
    bool launchCounted = false;
    bool ignoreCounted = false;

  private:
    RecInfoHolderScript();

    RatingState state_;
    engine::Subscription focus_, quit_;
};

}  // namespace promo
