/*
 * Creates, shows, queues and removes popups under one persistent layer. Create returns an inactive
 * object; Show activates it now, while Enqueue waits for its turn. queue_ holds the waiting ones
 * and current_ the queued one that has the turn, and popups shown directly use neither. Hide frees
 * the turn, and the next Update or Enqueue hands it on.
 */
#include "engine/ui/Popups.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"

namespace engine {

void Popup::Configure(const nlohmann::json& settings) {
    ReadValue(settings, "queue", queued_);
    ReadValue(settings, "modal", modal_);
}

// Builds a new layer whenever the handle no longer leads to an object.
SceneObject& Popups::Layer() {
    if (SceneObject* layer = layer_.Get())
        return *layer;
    auto root = std::make_unique<SceneObject>("PopupLayer");
    root->SetSortingOrder(1000);
    SceneObject& r = Runtime::Current().Scenes().Persistent().AddRoot(std::move(root));
    layer_ = r.Handle();
    return r;
}

SceneObject* Popups::Create(const std::string& name) {
    std::string prefab = "Prefabs/Popups/" + name;
    bool queued = false;
    if (const nlohmann::json* db = Resources::Get().LoadJson("Settings/Popups")) {
        // An entry may give just one of the two fields; the other keeps its default.
        if (auto all = db->find("popups"); all != db->end() && all->contains(name)) {
            const auto& entry = (*all)[name];
            prefab = entry.value("prefab", prefab);
            queued = entry.value("queue", false);
        }
    }
    if (!Resources::Get().Resolve(prefab, {".json"}, false)) {
        Log::Warning("Unknown popup: " + name);
        return nullptr;
    }
    SceneObject* popup = Runtime::Current().Scenes().Instantiate(prefab, &Layer());
    if (!popup)
        return nullptr;
    popup->SetActive(false);
    Popup* marker = popup->GetComponent<Popup>();
    if (!marker) {
        marker = &popup->AddComponent<Popup>();
        marker->queued_ = queued;
    } else if (queued) {
        // The settings can turn queueing on for a prefab that has its own Popup, but not off.
        marker->queued_ = true;
    }
    marker->name_ = name;
    return popup;
}

void Popups::Show(SceneObject& popup) {
    popup.SetActive(true);
    if (Popup* p = popup.GetComponent<Popup>()) {
        Log::Info("[UI] Popup shown: " + p->name_);
        p->shown.Raise();
    }
}

void Popups::Enqueue(SceneObject& popup) {
    popup.SetActive(false);
    queue_.push_back(popup.Handle());
    Update();
}

void Popups::ShowOrEnqueue(SceneObject& popup) {
    Popup* p = popup.GetComponent<Popup>();
    if (p && p->Queued())
        Enqueue(popup);
    else
        Show(popup);
}

void Popups::Hide(SceneObject& popup) {
    // Stops a second call from raising hidden and destroying again.
    if (popup.Destroying())
        return;
    if (Popup* p = popup.GetComponent<Popup>()) {
        Log::Info("[UI] Popup hidden: " + p->name_);
        p->hidden.Raise();
    }
    popup.SetActive(false);
    if (current_.Get() == &popup)
        current_.Reset();
    std::erase_if(queue_, [&](auto& r) { return r.Get() == &popup; });
    Runtime::Current().Scenes().Destroy(popup);
}

void Popups::HideAll() {
    for (SceneObject* p : Shown())
        Hide(*p);
    // Walks a copy because Hide erases from queue_.
    for (auto& r : std::deque<Ref<SceneObject>>(queue_))
        if (SceneObject* p = r.Get())
            Hide(*p);
    queue_.clear();
}

bool Popups::IsShown(const std::string& name) const {
    for (SceneObject* p : Shown())
        if (p->GetComponent<Popup>()->PopupName() == name)
            return true;
    return false;
}

std::vector<SceneObject*> Popups::Shown() const {
    std::vector<SceneObject*> out;
    if (SceneObject* layer = layer_.Get())
        for (auto& c : layer->Children())
            if (c->ActiveSelf() && !c->Destroying() && c->GetComponent<Popup>())
                out.push_back(c.get());
    return out;
}

void Popups::Update() {
    if (current_)
        return;
    // Entries whose object is gone are dropped until a live one turns up.
    while (!queue_.empty()) {
        Ref<SceneObject> next = queue_.front();
        queue_.pop_front();
        if (SceneObject* p = next.Get()) {
            // Set before Show, so a shown handler that calls Enqueue finds the turn taken and does
            // not open a second queued popup.
            current_ = next;
            Show(*p);
            return;
        }
    }
}

// Only forgets the references; the popup objects are not destroyed here.
void Popups::Clear() {
    queue_.clear();
    current_.Reset();
}

void HidePopupOnTap::OnTap(const PointerEvent&) {
    // Starts at the tapped object itself and stops at the nearest Popup, so with nested popups
    // only the inner one closes.
    for (SceneObject* o = &Object(); o; o = o->Parent()) {
        if (o->GetComponent<Popup>()) {
            Runtime::Current().GetPopups().Hide(*o);
            return;
        }
    }
}

}  // namespace engine
