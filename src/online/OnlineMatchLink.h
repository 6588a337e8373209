#pragma once

#include <string>

#include "online/PlayNetService.h"
#include "rules/MatchLink.h"

namespace online {

// What the rules engine sends for the local player's winning step. A refused send is logged
// here: it must never stop the rules engine half-way through the step.
class OnlineMatchLink final : public rules::MatchLink {
  public:
    explicit OnlineMatchLink(PlayNetService& net) : net_(net) {}

    bool IsMatchActive() const override { return net_.IsMatchActive(); }
    void SendAction(const std::string& targetLine, const std::string& sourceLine,
                    bool turnEnd) override;
    void SendLeave(bool gameEnded) override;

  private:
    PlayNetService& net_;
};

}  // namespace online
