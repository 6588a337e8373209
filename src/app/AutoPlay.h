#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/Log.h"
#include "engine/scene/Component.h"
#include "rules/RuleSet.h"

namespace app {

// `--friend-match` for the match that an accepted invitation starts from the friend screens.
inline constexpr const char* kInvitedFriendMatch = "invited";

// What `--autoplay` asks for.
struct AutoPlaySettings {
    bool enabled = false;
    int games = 1;
    std::optional<rules::RuleSet> rules;  // none: the rule sets alternate
    int difficulty = 2;
    // Through the server: quick matches (or a friend match under this id) instead of matches
    // against the computer.
    bool online = false;
    std::optional<std::string> friendMatch;
    // Test aids for online runs: after this many of its own turns the local side stops
    // playing, or leaves the match (when its next turn comes).
    std::optional<int> stopAfter;
    std::optional<int> leaveAfter;
    // Test aid: stops the quick search this many seconds after it started.
    std::optional<double> cancelSearchAfter;
    // The headless clock's speed limit while online (see --time-scale); stalls are measured
    // in real seconds then.
    double timeScale = 1.0;
};

// Lets the computer play the local side as well, from the main menu through whole matches to
// the result and back, and prints one line per match. Online it searches through the server
// and plays the other client (or the bot that stands in when nobody else searches). Ends the run
// when the games are played, with exit code 1 when a match stalls (no turn for 60 simulated
// seconds; online 60 seconds at the time scale) and 3 when a rules error line ("DESYNC") was
// logged.
//
// Headless, it also holds the simulated clock while the computer searches, so a search costs
// no game time however long it takes on this machine; scripted runs against the computer are
// then repeatable too.
class AutoPlayer : public engine::Component {
  public:
    static constexpr double kStallSeconds = 60.0;

    explicit AutoPlayer(AutoPlaySettings settings, bool holdClockForSearch);

    void Start() override;
    void Update(float dt) override;

  private:
    void StartMatch();
    bool AwaitsInvitation() const { return settings_.friendMatch == kInvitedFriendMatch; }
    void StartOnlineMatch();
    void SubscribeOnline();
    // The menu waits for the login; an online search in progress is progress.
    bool ReadyInMenu(double now);
    void CancelSearchIfDue(double now);
    void CountOwnTurn();
    void LeaveIfDue();
    void Report();
    void Finish(int exitCode);

    AutoPlaySettings settings_;
    bool holdClock_;
    int played_ = 0;
    int turns_ = 0;
    int state_ = -1;
    double enteredAt_ = 0.0;
    double lastProgress_ = 0.0;
    double matchStartedAt_ = 0.0;
    bool matchRequested_ = false;
    bool reported_ = false;
    bool leaving_ = false;
    bool finished_ = false;
    int ownTurns_ = 0;
    double searchStartedAt_ = -1.0;
    bool leaveDue_ = false;
    std::atomic<bool> desync_{false};
    engine::Subscription turnSwitch_;
    engine::Subscription matchmaking_;
    std::optional<engine::LogSinkScope> watch_;
};

}  // namespace app
