/*
 * Tests when the rating stars are offered and how that state outlives a run. StarsDue weighs the
 * switches, launches, play time and passes over the prompt, MarkRated records a vote by pushing
 * the pass count beyond its limit, and Read and Write carry the state through the preference
 * store. The tests set the fields directly, so no panel is needed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/PreferenceStore.h"
#include "promo/RecInfoHolderScript.h"

namespace promo {
namespace {

struct DueCase {
    const char* what;
    bool active, force, ratedThisRun;
    int launches, storedSecs;
    double secondsThisRun;
    int ignored;
    bool due;
};

// Minimum 3 launches, 90 seconds of play, 3 passes over the prompt allowed.
TEST(RatingStateTest, StarsAreDueByTheTableOfConditions) {
    // The rows show which condition wins: the off switch beats both force and a vote in this run,
    // and each of those two beats the launch and play time limits. 60 stored seconds plus 29 make
    // 89, one short of 90; with 30 they are enough.
    const DueCase cases[] = {
        {"switched off", false, true, true, 9, 999, 0, 0, false},
        {"forced before any launch", true, true, false, 0, 0, 0, 0, true},
        {"rated in this run", true, false, true, 0, 0, 0, 99, true},
        {"too few launches", true, false, false, 2, 999, 0, 0, false},
        {"enough launches, too little play", true, false, false, 3, 60, 29, 0, false},
        {"stored and this run's play add up", true, false, false, 3, 60, 30, 0, true},
        {"passed over fewer times than allowed", true, false, false, 5, 90, 0, 2, true},
        {"passed over as often as allowed", true, false, false, 5, 90, 0, 3, false},
        {"rated in an earlier run", true, false, false, 5, 90, 0, 4, false},
    };
    for (const auto& c : cases) {
        RatingState state;
        state.rtgActive = c.active;
        state.rtgForce = c.force;
        state.hasRatedThisLaunch = c.ratedThisRun;
        state.launchNr = c.launches;
        state.playTimeSecs = c.storedSecs;
        state.rtgMinLaunches = 3;
        state.rtgMinSecs = 90;
        state.maxIgnoreRatesValue = 3;
        state.ignoredRates = c.ignored;
        EXPECT_EQ(state.StarsDue(c.secondsThisRun), c.due) << c.what;
    }
}

TEST(RatingStateTest, RatingStoresOnePastTheAllowedPasses) {
    RatingState state;
    state.maxIgnoreRatesValue = 3;
    state.launchNr = 10;
    state.playTimeSecs = 1000;
    state.MarkRated(2);
    // 3 allowed passes + 1 = 4. Passing over alone ends at 3, where the prompt stops, so the
    // higher count marks a vote.
    EXPECT_EQ(state.ignoredRates, 4);
    EXPECT_EQ(state.lastlyRatedStars, 2);
    EXPECT_TRUE(state.HasRated());
    EXPECT_TRUE(state.StarsDue(0)) << "the voted state stays for the rest of the run";
    state.hasRatedThisLaunch = false;
    EXPECT_FALSE(state.StarsDue(0)) << "a later run does not offer it again";
    state.rtgForce = true;
    EXPECT_TRUE(state.StarsDue(0)) << "unless forced";
}

TEST(RatingStateTest, StateSurvivesTheStoreWithPlayTimeAddedOnce) {
    const auto file =
        std::filesystem::temp_directory_path() / ("rating-" + std::to_string(::getpid()) + ".json");
    {
        engine::PreferenceStore store(file);
        EXPECT_EQ(RatingState::Read(store).maxIgnoreRatesValue, 400000);
        EXPECT_EQ(RatingState::Read(store).rtgMinSecs, 30);
        RatingState state;
        state.launchNr = 4;
        state.playTimeSecs = 100;
        state.rtgForce = true;
        state.MarkRated(5);
        // Write adds the run's seconds to the state's playTimeSecs, not to the stored value: the
        // second call stores 100 + 25.2, cut to 125, where adding to the first result would give
        // about 145.
        state.Write(store, 20.7);
        state.Write(store, 25.2);  // focus lost, then quit: the run's time counts once
        ASSERT_TRUE(store.Save());
    }
    // The first store is gone by now, so these values come from the file that Save wrote.
    engine::PreferenceStore store(file);
    EXPECT_EQ(store.GetInt("RecGamesRTGForce"), 1);
    const RatingState read = RatingState::Read(store);
    EXPECT_EQ(read.launchNr, 4);
    EXPECT_EQ(read.playTimeSecs, 125);
    // The limit was left at its default of 400000, and the vote stored one more.
    EXPECT_EQ(read.ignoredRates, 400001);
    EXPECT_TRUE(read.rtgForce);
    EXPECT_FALSE(read.hasRatedThisLaunch);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace promo
