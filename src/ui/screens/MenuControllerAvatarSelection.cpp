/*
 * Fills the Grid object with one tappable picture per offered avatar and keeps a marker on the
 * current one. Build records the ids it placed in shown_, and these ids also form the object names
 * through which taps are wired and markers are switched. A tap goes through Choose, which hands
 * the avatar to the avatar service and then moves the marker. A second button opens the badge
 * scene on top of this one.
 */
#include "ui/screens/MenuControllerAvatarSelection.h"

#include <string>

#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "progression/AvatarService.h"
#include "settings/Storage.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

constexpr int kCell = 220;

std::string EntryName(int selectionId) {
    return "Avatar" + std::to_string(selectionId);
}

nlohmann::json Entry(int selectionId, const std::string& sprite, int index) {
    // The index runs along a row first: with four columns, index 5 lands in column 1 of row 1, at
    // 220, 220. Pictures of 200 in cells of 220 leave a gap of 20.
    const int x = index % MenuControllerAvatarSelection::kColumns * kCell;
    const int y = index / MenuControllerAvatarSelection::kColumns * kCell;
    return {
        {"name", EntryName(selectionId)},
        {"rect", {{"anchor", "topLeft"}, {"pivot", {0, 0}}, {"pos", {x, y}}, {"size", {200, 200}}}},
        {"components", {{{"type", "Image"}, {"sprite", sprite}}, {{"type", "Button"}}}},
        {"children",
         {{{"name", "Selected"},
           {"active", false},
           {"components", {{{"type", "Image"}, {"sprite", "Textures/UI_SelectedMarker"}}}}}}}};
}

}  // namespace

void MenuControllerAvatarSelection::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(OnClick(screen, "Button_Badges", [] {
        const std::string& scene = settings::Storage::Instance().BadgeSelectionScene;
        // A scene that is already loaded is not loaded a second time, so repeated taps do not
        // stack copies.
        if (engine::Runtime::Exists() && !engine::Scenes().GetScene(scene))
            engine::Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
    }));
    Build();
}

void MenuControllerAvatarSelection::OnDestroy() {
    subscriptions_.clear();
}

void MenuControllerAvatarSelection::Build() {
    const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
    engine::SceneObject* grid = Object().FindChild("Grid");
    // Leaving here keeps shown_ empty and current_ at -1.
    if (!sources || !grid || !engine::Runtime::Exists())
        return;
    const progression::PlayerAvatars& avatars = sources.avatars->Definitions();
    // Facebook sign-in has no account link in this game: the hint stands in for the picture.
    SetActive(Object(), "FacebookHint", true);
    for (const progression::PlayerAvatar& avatar : avatars.playerAvatars) {
        // Hidden avatars and the Facebook one get no cell; the hint above takes the latter's
        // place.
        if (avatar.hidden || avatar.selectionId == avatars.fbAvatarSelectionId)
            continue;
        const int id = avatar.selectionId;
        // The cell index is the number of avatars placed so far, not the position in the
        // definitions, so skipped ones leave no holes in the grid.
        engine::Scenes().Instantiate(Entry(id, avatar.sprite, static_cast<int>(shown_.size())),
                                     grid, "AvatarSelection");
        shown_.push_back(id);
        subscriptions_.push_back(OnClick(*grid, EntryName(id), [this, id] { Choose(id); }));
    }
    // Read after the loop because MarkCurrent walks shown_ and needs the entries to exist.
    current_ = sources.avatars->GetPlayerAvatar(sources.ownId()).selectionId;
    MarkCurrent();
}

void MenuControllerAvatarSelection::Choose(int selectionId) {
    const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
    sources.avatars->UploadPlayerAvatar(
        sources.avatars->GetPlayerAvatarForLocalSelectionId(selectionId));
    // The marker moves right after the upload call, without looking at a result from it.
    current_ = selectionId;
    MarkCurrent();
}

void MenuControllerAvatarSelection::MarkCurrent() {
    // Every shown entry is set, not just the new one, which also clears the previous marker.
    for (int id : shown_)
        SetActive(Object(), "Grid/" + EntryName(id) + "/Selected", id == current_);
}

}  // namespace ui
