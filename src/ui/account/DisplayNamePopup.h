#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace ui {

// On the name popup ("FirstPopup"): the name input, its confirmation and the confirmation that
// goes on to the avatar selection. A name holding a listed word never reaches the backend;
// the backend's refusals show as popups and the player may try again.
class SetDisplayNameComponent : public engine::Component {
  public:
    static constexpr const char* CONFIRM = "Container_PopUpPanel/Container_Buttons/Button_Confirm";
    static constexpr const char* AVATAR_BUTTON =
        "Container_PopUpPanel/Container_Buttons/Button_Avatar";
    static constexpr const char* PLAYER_NAME = "Container_PopUpPanel/Input_Name";
    static constexpr std::size_t NAME_LIMIT = 15;

    bool EnableSuccessPopup = true;

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override { listening_.clear(); }
    void OnDestroy() override { bound_.clear(); }

    void Confirm(bool toAvatarSelection);

  private:
    void UpdateConfirm();
    void SetConfirm(bool interactable);
    void NameFailed(int code);

    std::vector<engine::Subscription> bound_, listening_;
};

// On the name popup: proposes a name ("Player#4821") the first time it opens in a run and
// keeps what the player typed for the next time; hides the popup once the name was changed or
// refused for a reason the player cannot correct.
class HideAfterNameChanged : public engine::Component {
  public:
    static inline std::string NameValue;  // the proposed or typed name, for the whole run

    int NumberSuffixLength = 4;
    std::string SpacingCharacter = "#";
    std::vector<std::string> NameList{"Checkers", "Player"};

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override { listening_.clear(); }
    void OnDestroy() override { saving_.Reset(); }

    void SaveName();
    // A random entry of NameList, SpacingCharacter and a number of NumberSuffixLength digits.
    std::string ProposeName() const;

  private:
    void Hide();

    engine::Subscription saving_;
    std::vector<engine::Subscription> listening_;
};

}  // namespace ui
