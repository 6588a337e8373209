#pragma once

#include <optional>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "progression/ProfileCatalog.h"

namespace ui {

// The badge choice: the badges by tier under a header per tier, locked ones marked, the worn
// one marked as equipped. A tap shows the badge's card with its title and description and an
// equip button when it is unlocked and not worn yet. Loaded over the avatar choice.
class MenuControllerBadgeSelection : public engine::Component {
  public:
    static constexpr int kColumns = 5;

    void Start() override;
    void OnDestroy() override;

    int Equipped() const { return equipped_; }

  private:
    void Build();
    void ShowCard(const progression::PlayerBadge& badge);
    void Equip();
    void MarkEquipped();

    int equipped_ = 0;
    std::optional<int> shown_;
    std::vector<progression::PlayerBadge> badges_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
