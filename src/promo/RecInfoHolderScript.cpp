/*
 * Carries the rating prompt's counters and switches from run to run and decides when the stars are
 * due. Read fills a RatingState from the preference store and Write puts it back under the same
 * keys, with the current run's seconds added to the play time. One RecInfoHolderScript owns the
 * live state, loads it on construction and saves it from two lifecycle events, so changes made
 * through State() wait in memory until the next Save.
 */
#include "promo/RecInfoHolderScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/platform/Lifecycle.h"

namespace promo {
namespace {

constexpr const char* kLaunchNr = "RecGamesLaunchNr";
constexpr const char* kPlaytime = "RecGamesPlaytime";
constexpr const char* kIgnoredRates = "RecGamesIgnoredRates";
constexpr const char* kCurrentVersion = "RecGamesCurrentVersion";
constexpr const char* kLastStars = "RecGamesLastStars";
constexpr const char* kIgnoreMax = "RecGamesIgnoreMaxValue";
constexpr const char* kMinLaunches = "RecGamesRTGMinLaunches";
constexpr const char* kMinSecs = "RecGamesRTGMinSecs";
constexpr const char* kActive = "RecGamesRTGActive";
constexpr const char* kForce = "RecGamesRTGForce";
constexpr const char* kNativeIOS = "NativeIOSDialog";
constexpr const char* kIOSReset = "iOSNewVerReset";

// Switches are stored as whole numbers; a stored value above zero reads as true, zero or less as
// false.
bool Flag(const engine::PreferenceStore& store, const char* key, bool fallback) {
    return store.GetInt(key, fallback ? 1 : 0) > 0;
}

// Drops the fraction and clamps before the cast, since converting a double outside the range of
// int is undefined: 12.9 gives 12, a negative time gives 0.
int WholeSeconds(double seconds) {
    const double most = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::floor(seconds), 0.0, most));
}

}  // namespace

RatingState RatingState::Read(const engine::PreferenceStore& store) {
    // Starts from the member defaults and passes each one as the fallback, so a key not yet stored
    // keeps its default.
    RatingState s;
    s.launchNr = store.GetInt(kLaunchNr, s.launchNr);
    s.playTimeSecs = store.GetInt(kPlaytime, s.playTimeSecs);
    s.ignoredRates = store.GetInt(kIgnoredRates, s.ignoredRates);
    s.currentApiVersion = store.GetString(kCurrentVersion, s.currentApiVersion);
    s.lastlyRatedStars = store.GetInt(kLastStars, s.lastlyRatedStars);
    s.maxIgnoreRatesValue = store.GetInt(kIgnoreMax, s.maxIgnoreRatesValue);
    s.rtgMinLaunches = store.GetInt(kMinLaunches, s.rtgMinLaunches);
    s.rtgMinSecs = store.GetInt(kMinSecs, s.rtgMinSecs);
    s.rtgActive = Flag(store, kActive, s.rtgActive);
    s.rtgForce = Flag(store, kForce, s.rtgForce);
    s.nativeIOSDialog = Flag(store, kNativeIOS, s.nativeIOSDialog);
    s.iOSNewVerReset = Flag(store, kIOSReset, s.iOSNewVerReset);
    return s;
}

void RatingState::Write(engine::PreferenceStore& store, double secondsThisRun) const {
    store.SetInt(kLaunchNr, launchNr);
    // The sum goes to the store only and playTimeSecs stays as read, so saving repeatedly does not
    // count the run twice: with 100 stored, saves at 20 and 50 seconds write 120 and then 150.
    store.SetInt(kPlaytime, WholeSeconds(playTimeSecs + secondsThisRun));
    store.SetInt(kIgnoredRates, ignoredRates);
    store.SetString(kCurrentVersion, currentApiVersion);
    store.SetInt(kLastStars, lastlyRatedStars);
    store.SetInt(kIgnoreMax, maxIgnoreRatesValue);
    store.SetInt(kMinLaunches, rtgMinLaunches);
    store.SetInt(kMinSecs, rtgMinSecs);
    store.SetInt(kActive, rtgActive ? 1 : 0);
    store.SetInt(kForce, rtgForce ? 1 : 0);
    store.SetInt(kNativeIOS, nativeIOSDialog ? 1 : 0);
    store.SetInt(kIOSReset, iOSNewVerReset ? 1 : 0);
}

bool RatingState::StarsDue(double secondsThisRun) const {
    if (!rtgActive)
        return false;
    // Both skip the launch, time and pass limits below, but not the rtgActive switch above.
    if (rtgForce || hasRatedThisLaunch)
        return true;
    if (launchNr < rtgMinLaunches)
        return false;
    // With the defaults, the third launch and 10 stored seconds, the stars come due 20 seconds
    // into the run.
    return playTimeSecs + secondsThisRun >= rtgMinSecs && ignoredRates < maxIgnoreRatesValue;
}

void RatingState::MarkRated(int stars) {
    // One past the most passes allowed: the prompt never counts as due again.
    ignoredRates = maxIgnoreRatesValue == std::numeric_limits<int>::max() ? maxIgnoreRatesValue
                                                                          : maxIgnoreRatesValue + 1;
    lastlyRatedStars = stars;
    // Keeps StarsDue true for the rest of this run although the count just raised would end it;
    // Read does not restore the flag, so later runs go by the count.
    hasRatedThisLaunch = true;
}

RecInfoHolderScript& RecInfoHolderScript::Instance() {
    static RecInfoHolderScript instance;
    return instance;
}

RecInfoHolderScript::RecInfoHolderScript()
    : state_(RatingState::Read(engine::PreferenceStore::Get())) {
    // Both handlers capture this, which stays valid because the only instance is the static one in
    // Instance().
    focus_ = engine::Lifecycle::FocusChanged.Subscribe([this](bool focused) {
        if (!focused)
            Save();
    });
    quit_ = engine::Lifecycle::Quitting.Subscribe([this] { Save(); });
}

double RecInfoHolderScript::SecondsThisRun() {
    return engine::Runtime::Exists() ? engine::Runtime::Current().Time() : 0.0;
}

void RecInfoHolderScript::StartRun() {
    // Replaces the whole state, so unsaved changes and hasRatedThisLaunch are lost too.
    state_ = RatingState::Read(engine::PreferenceStore::Get());
    launchCounted = false;
    ignoreCounted = false;
}

void RecInfoHolderScript::Save() {
    state_.Write(engine::PreferenceStore::Get(), SecondsThisRun());
}

}  // namespace promo
