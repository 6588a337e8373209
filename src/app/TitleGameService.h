#pragma once

#include "engine/Event.h"
#include "progression/GameService.h"

namespace app {

// The platform game service as the title server stands in for it: signed in with the title
// login, achievements unlocked and read through the server functions "UnlockAchievement" and
// "GetAchievements", which act for the caller only.
class TitleGameService final : public progression::GameService {
  public:
    bool IsLoggedIn() const override;
    void SubmitAchievement(const std::string& name, SubmitDone done) override;
    void LoadAchievements(LoadDone done) override;
};

}  // namespace app
