#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

class SceneObject;

// Marks the root of a popup: its name, whether it goes through the queue, and whether it keeps
// taps from the screen below (modal, the default).
class Popup : public Component {
  public:
    const std::string& PopupName() const { return name_; }
    bool Queued() const { return queued_; }
    void SetQueued(bool q) { queued_ = q; }
    void Configure(const nlohmann::json& settings) override;
    bool BlocksTaps() const override { return modal_; }

    Event<> shown;
    Event<> hidden;

  private:
    friend class Popups;
    std::string name_;
    bool queued_ = false;
    bool modal_ = true;
};

// The popup toolkit: named popups made from templates, shown at once or one after another
// through a queue, and hidden. The names map to templates in "Settings/Popups"
// ({"popups": {"Name": {"prefab": "Prefabs/...", "queue": true}}}); a name without an entry
// uses "Prefabs/Popups/<Name>". Popups live above every screen and survive scene changes.
class Popups {
  public:
    // Creates the named popup, hidden. Null (reported) when the toolkit has no such popup.
    SceneObject* Create(const std::string& name);
    void Show(SceneObject& popup);
    // Shows it when no queued popup is showing, otherwise after those before it are hidden.
    void Enqueue(SceneObject& popup);
    // Shows it through the queue when it is marked for the queue, at once otherwise.
    void ShowOrEnqueue(SceneObject& popup);
    // Hides and destroys the popup; the next queued one follows.
    void Hide(SceneObject& popup);
    void HideAll();

    bool IsShown(const std::string& name) const;
    std::vector<SceneObject*> Shown() const;

    // The parent of all popups (created on first use in the persistent scene).
    SceneObject& Layer();

    // Frame step: shows the next queued popup when its turn has come.
    void Update();
    void Clear();

  private:
    Ref<SceneObject> layer_;
    std::deque<Ref<SceneObject>> queue_;
    Ref<SceneObject> current_;  // the queued popup showing now
};

// Hides the popup this object belongs to when tapped (on a button: "closes the dialog").
class HidePopupOnTap : public Component {
  public:
    bool HandlesTaps() const override { return true; }
    void OnTap(const PointerEvent&) override;
};

}  // namespace engine
