#pragma once

#include <string>

namespace rules {

// What the rules engine tells a running online match when the local player's step wins it. The
// online layer installs its implementation; without one no match is active.
class MatchLink {
  public:
    virtual ~MatchLink() = default;
    virtual bool IsMatchActive() const = 0;
    virtual void SendAction(const std::string& targetLine, const std::string& sourceLine,
                            bool turnEnd) = 0;
    virtual void SendLeave(bool gameEnded) = 0;
};

}  // namespace rules
