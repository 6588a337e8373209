#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "social/FriendTypes.h"
#include "ui/friends/FriendSections.h"

namespace ui {

// One entry of the friend list: name, rank, avatar, badge and up to three buttons, whose
// labels and actions follow the entry's section.
class FriendPrefabView : public engine::Component {
  public:
    static constexpr std::array<const char*, 3> kButtons{"ButtonOne", "ButtonTwo", "ButtonThree"};

    void Fill(const social::Friend& entry, ViewState section,
              std::function<void(EntryAction)> onAction);
    // The rank text: a rank of -1 or 0 reads as unranked.
    void SetRank(int64_t rank);

    std::string PlayFabID;

  private:
    std::array<engine::Subscription, 3> clicks_;
    engine::Subscription profileClick_;
};

}  // namespace ui
