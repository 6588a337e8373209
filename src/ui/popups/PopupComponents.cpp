/*
 * Gives the popup prefabs their behaviour. Children are found by path on each call, not cached,
 * and a missing one is skipped, so layouts may differ. The template popup only offers its texts
 * and click events, which its creator connects, while the message and draw panels connect their
 * own buttons in Awake and destroy themselves. Paths for those buttons must therefore be
 * configured before Awake. The auto-hide component needs no button and works from the frame time.
 */
#include "ui/popups/PopupComponents.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace ui {
namespace {

template <typename T>
T* Find(const engine::SceneObject& root, const std::string& path) {
    engine::SceneObject* child = root.FindChild(path);
    return child ? child->GetComponent<T>() : nullptr;
}

void SetTextAt(engine::Text* text, const std::string& value) {
    if (text)
        text->SetText(value);
}

}  // namespace

void MenuControllerTemplatePopup::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "title", title_);
    engine::ReadValue(s, "message", message_);
    engine::ReadValue(s, "button", button_);
    engine::ReadValue(s, "buttonNo", buttonNo_);
    // Relative to a button and shared by both, so each button needs a label child of the same
    // name.
    engine::ReadValue(s, "buttonLabel", buttonLabel_);
}

engine::Text* MenuControllerTemplatePopup::Title() const {
    return Find<engine::Text>(Object(), title_);
}
engine::Text* MenuControllerTemplatePopup::Message() const {
    return Find<engine::Text>(Object(), message_);
}
// With the default paths this finds "Container_PopUpPanel/Container_Buttons/Button_Confirm/Label";
// a new button path in the settings moves the label's path with it.
engine::Text* MenuControllerTemplatePopup::ButtonTitle() const {
    return Find<engine::Text>(Object(), button_ + "/" + buttonLabel_);
}
engine::Text* MenuControllerTemplatePopup::ButtonNoTitle() const {
    return Find<engine::Text>(Object(), buttonNo_ + "/" + buttonLabel_);
}
engine::Button* MenuControllerTemplatePopup::Button() const {
    return Find<engine::Button>(Object(), button_);
}
engine::Button* MenuControllerTemplatePopup::ButtonNo() const {
    return Find<engine::Button>(Object(), buttonNo_);
}

// The message comes before the title here, while the popup manager's functions take the title
// first. All are strings, so a swap compiles without notice.
void MenuControllerTemplatePopup::SetText(const std::string& message, const std::string& title,
                                          const std::string& button) {
    SetTextAt(Message(), message);
    SetTextAt(Title(), title);
    SetTextAt(ButtonTitle(), button);
}

void MenuControllerTemplatePopup::SetText(const std::string& message, const std::string& title,
                                          const std::string& yes, const std::string& no) {
    SetText(message, title, yes);
    SetTextAt(ButtonNoTitle(), no);
}

// The pointer leads into the button component and is valid only as long as that button lives;
// subscribe at once and do not keep it.
engine::Event<>* MenuControllerTemplatePopup::GetOnYesClick() const {
    engine::Button* b = Button();
    return b ? &b->onClick : nullptr;
}

engine::Event<>* MenuControllerTemplatePopup::GetOnNoClick() const {
    engine::Button* b = ButtonNo();
    return b ? &b->onClick : nullptr;
}

// Switches off the whole child, label included, and not just its response to clicks.
void MenuControllerTemplatePopup::DisableButton() {
    if (engine::SceneObject* b = Object().FindChild(button_))
        b->SetActive(false);
}

void MenuControllerTemplatePopup::DisableNoButton() {
    if (engine::SceneObject* b = Object().FindChild(buttonNo_))
        b->SetActive(false);
}

void MenuControllerPopUpMessage::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "backButton", back_);
    engine::ReadValue(s, "textMessage", message_);
    engine::ReadValue(s, "textTitle", title_);
}

void MenuControllerPopUpMessage::Awake() {
    // The button is looked up this once, so a path changed later does not move the handler.
    if (engine::Button* back = backButton())
        backClicked_ = back->onClick.Subscribe([this] { engine::Destroy(Object()); });
}

void MenuControllerPopUpMessage::SetTexts(const std::string& message, const std::string& title) {
    SetTextAt(textMessage(), message);
    SetTextAt(textTitle(), title);
}

engine::Button* MenuControllerPopUpMessage::backButton() const {
    return Find<engine::Button>(Object(), back_);
}
engine::Text* MenuControllerPopUpMessage::textMessage() const {
    return Find<engine::Text>(Object(), message_);
}
engine::Text* MenuControllerPopUpMessage::textTitle() const {
    return Find<engine::Text>(Object(), title_);
}

void MenuControllerDraw::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "buttonAcceptDraw", accept_);
    engine::ReadValue(s, "buttonContinue", continue_);
}

void MenuControllerDraw::Awake() {
    if (engine::Button* accept = buttonAcceptDraw())
        acceptClicked_ = accept->onClick.Subscribe([this] {
            // Raised before Close, because the event is a member of the component that Close
            // destroys.
            actionForceDraw.Raise();
            Close();
        });
    if (engine::Button* keepPlaying = buttonContinue())
        continueClicked_ = keepPlaying->onClick.Subscribe([this] { Close(); });
}

// Both handlers go first, so a further click on either button cannot raise the draw again should
// the object outlast this call.
void MenuControllerDraw::Close() {
    acceptClicked_.Reset();
    continueClicked_.Reset();
    engine::Destroy(Object());
}

engine::Button* MenuControllerDraw::buttonAcceptDraw() const {
    return Find<engine::Button>(Object(), accept_);
}
engine::Button* MenuControllerDraw::buttonContinue() const {
    return Find<engine::Button>(Object(), continue_);
}

void FriendListNotificationSetter::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "message", message_);
    engine::ReadValue(s, "name", name_);
    engine::ReadValue(s, "icon", icon_);
}

void FriendListNotificationSetter::Init(const std::string& message, const std::string& name,
                                        const std::string& icon) {
    SetTextAt(Find<engine::Text>(Object(), message_), message);
    SetTextAt(Find<engine::Text>(Object(), name_), name);
    // An empty icon keeps the prefab's picture, whereas an empty message or name is written as it
    // is.
    if (auto* image = Find<engine::Image>(Object(), icon_); image && !icon.empty())
        image->SetSprite(icon);
}

void PopupAutoHide::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "seconds", seconds_);
}

void PopupAutoHide::OnEnable() {
    // Counted from each enabling, not from creation, so a popup shown again gets its full time.
    left_ = seconds_;
}

void PopupAutoHide::Update(float dt) {
    // With 3 seconds and steps of 0.5 the sixth update reaches 0 and hides the popup, as exactly 0
    // already counts as over.
    left_ -= dt;
    if (left_ > 0.0f)
        return;
    // The component may sit on a child, so the nearest object upwards with a Popup is the one
    // hidden.
    for (engine::SceneObject* o = &Object(); o; o = o->Parent()) {
        if (o->GetComponent<engine::Popup>()) {
            engine::Runtime::Current().GetPopups().Hide(*o);
            return;
        }
    }
    // No Popup above means the toolkit has nothing to hide, and the object removes itself.
    engine::Destroy(Object());
}

}  // namespace ui
