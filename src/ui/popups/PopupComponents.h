#pragma once

#include <optional>
#include <string>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace ui {

// The generic one- and two-button popups ("Template", "Template2"): a title, a message and a
// yes button, on the two-button one also a no button. Settings name the children by path.
class MenuControllerTemplatePopup : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;

    void SetText(const std::string& message, const std::string& title, const std::string& button);
    void SetText(const std::string& message, const std::string& title, const std::string& yes,
                 const std::string& no);
    // The buttons' click lists; none when the popup has no such button.
    engine::Event<>* GetOnYesClick() const;
    engine::Event<>* GetOnNoClick() const;
    void DisableButton();
    void DisableNoButton();

    engine::Text* Title() const;
    engine::Text* Message() const;
    engine::Text* ButtonTitle() const;
    engine::Text* ButtonNoTitle() const;
    engine::Button* Button() const;
    engine::Button* ButtonNo() const;

    // The popup manager's handlers on this popup's buttons; replacing one removes the old one,
    // and all of them go with the popup.
    engine::Subscription confirm, cancel, cleanUpYes, cleanUpNo;

  private:
    std::string title_ = "Container_PopUpPanel/Label_Title";
    std::string message_ = "Container_PopUpPanel/Label_Message";
    std::string button_ = "Container_PopUpPanel/Container_Buttons/Button_Confirm";
    std::string buttonNo_ = "Container_PopUpPanel/Container_Buttons/Button_Cancel";
    std::string buttonLabel_ = "Label";
};

// The message panel ("Prefabs/Panel_PopUp_Message"): title, message and a back button that
// destroys the panel.
class MenuControllerPopUpMessage : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Awake() override;
    void SetTexts(const std::string& message, const std::string& title);

    engine::Button* backButton() const;
    engine::Text* textMessage() const;
    engine::Text* textTitle() const;

  private:
    std::string back_ = "Container_PopUpPanel/Container_Buttons/Button_Back";
    std::string message_ = "Container_PopUpPanel/Label_Message";
    std::string title_ = "Container_PopUpPanel/Label_Title";
    engine::Subscription backClicked_;
};

// The draw offer ("Prefabs/Panel_PopUp_Draw"): accepting raises `actionForceDraw` and closes
// the panel; continuing closes it.
class MenuControllerDraw : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Awake() override;

    engine::Button* buttonAcceptDraw() const;
    engine::Button* buttonContinue() const;

    engine::Event<> actionForceDraw;

  private:
    void Close();
    std::string accept_ = "Container_Buttons/Button_AcceptDraw";
    std::string continue_ = "Container_Buttons/Button_Continue";
    engine::Subscription acceptClicked_, continueClicked_;
};

// The friend notice: the message after the player's name and the notice's icon.
class FriendListNotificationSetter : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Init(const std::string& message, const std::string& name, const std::string& icon);

  private:
    std::string message_ = "Label_Message";
    std::string name_ = "Label_Name";
    std::string icon_ = "Image_Icon";
};

// Hides the popup it belongs to after a while (notices that need no answer).
class PopupAutoHide : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void OnEnable() override;
    void Update(float dt) override;

  private:
    float seconds_ = 3.0f;
    float left_ = 0.0f;
};

// The matchmaking popup's controller, filled in by online play: the popup manager prepares it
// for a quick match (no id) or a friend invitation and shows the friend as the opponent.
class MatchmakingPopup : public engine::Component {
  public:
    virtual void Init(const std::optional<std::string>& friendId) = 0;
    virtual void InitEnemy(const std::string& playFabId, const std::string& displayName) = 0;
};

}  // namespace ui
