#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace progression {

// The platform game service: its sign-in, finished achievements and when they were unlocked.
// The game reaches it only through this interface, so a real platform service can replace the
// title server's stand-in.
class GameService {
  public:
    // Achievement name -> Unix seconds of the unlock.
    using Unlocked = std::map<std::string, std::int64_t>;
    using SubmitDone = std::function<void(bool ok, const std::string& error)>;
    // None when the service could not be asked.
    using LoadDone = std::function<void(std::optional<Unlocked>)>;

    virtual ~GameService() = default;
    virtual bool IsLoggedIn() const = 0;
    virtual void SubmitAchievement(const std::string& name, SubmitDone done) = 0;
    virtual void LoadAchievements(LoadDone done) = 0;
};

}  // namespace progression
