#pragma once

#include <functional>
#include <string>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "social/FriendTypes.h"
#include "ui/popups/LocaKeys.h"

namespace engine {
class Text;
}

namespace ui {

// The invitation dialog ("MatchInvite"): who invites, his rank and score, the countdown until
// the invitation runs out, accept and decline.
class FriendListInviteSetter : public engine::Component {
  public:
    static constexpr const char* kPopupName = "MatchInvite";

    void Init(const social::Friend& entry, std::function<void()> accept,
              std::function<void()> decline);
    // The countdown's start: nine tenths of the invitation's lifetime, in whole seconds.
    static int CountdownStart(int inviteAliveSeconds);
    void OnDestroy() override;

    std::string PlayFabId;

  private:
    static engine::Routine CountDown(engine::Ref<engine::Text> text, int counter);

    engine::Subscription accept_, decline_;
    engine::RoutineHandle timer_;
};

// The search dialog ("FriendSearch"): a display name, checked against the own name and the
// list, then looked up; a found player gets the friend request at once.
class FriendSearch : public engine::Component {
  public:
    static constexpr const char* kPopupName = "FriendSearch";

    void Start() override;
    void OnDestroy() override;
    void StartSearch();

    LocaKeys::PopupKeys EmptyInput{"title_pop_genericError", "txt_popup_genericFriendError",
                                   "btn_confirm"};
    LocaKeys::PopupKeys SelfInput{"title_pop_genericError", "txt_pop_friend_selfinput",
                                  "btn_confirm"};
    LocaKeys::PopupKeys NotFound{"title_pop_genericError", "txt_popup_error_unknownName",
                                 "btn_confirm"};
    LocaKeys::PopupKeys AlreadyAdded{"title_pop_friend_existing", "txt_pop_friend_existing",
                                     "btn_confirm"};

  private:
    void Answered(const social::Friend& entry, bool found);
    void Popup(const LocaKeys::PopupKeys& keys);

    engine::Subscription request_, search_;
};

}  // namespace ui
