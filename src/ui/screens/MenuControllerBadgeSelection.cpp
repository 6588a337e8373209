/*
 * Lays out the badges in tier groups inside the List object and shows a detail card for the tapped
 * one. Build wires each badge to ShowCard, which remembers the badge's id in shown_; the card's
 * equip button then acts on that id. The id in equipped_ decides both the markers in the list and
 * the state of the card, so it is updated before either is refreshed.
 */
#include "ui/screens/MenuControllerBadgeSelection.h"

#include <string>

#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "progression/BadgesService.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

// Badges are 160 wide and high, so a cell of 180 leaves 20 between them.
constexpr int kCell = 180;
constexpr int kHeader = 60;

std::string EntryName(int selectionId) {
    return "Badge" + std::to_string(selectionId);
}

nlohmann::json Rect(int x, int y, int width, int height) {
    return {{"anchor", "topLeft"}, {"pivot", {0, 0}}, {"pos", {x, y}}, {"size", {width, height}}};
}

nlohmann::json Picture(const char* name, const std::string& sprite, bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components", {{{"type", "Image"}, {"sprite", sprite}}}}};
}

// The lock is settled when the entry is built, while the equipped marker starts hidden and is left
// to MarkEquipped.
nlohmann::json Entry(const progression::PlayerBadge& badge, int x, int y, bool unlocked) {
    return {{"name", EntryName(badge.selectionId)},
            {"rect", Rect(x, y, 160, 160)},
            {"components", {{{"type", "Button"}}}},
            {"children",
             {Picture("Backdrop", badge.spriteBadgeBackdrop),
              Picture("Border", badge.spriteBadgeBorder), Picture("Pin", badge.spriteBadgePin),
              Picture("Lock", "Textures/BDG_Locked", !unlocked),
              Picture("Equipped", "Textures/UI_SelectedMarker", false)}}};
}

nlohmann::json Header(int tier, const std::string& text, int y) {
    return {{"name", "Tier" + std::to_string(tier)},
            {"rect", Rect(0, y, 900, kHeader)},
            {"components",
             {{{"type", "Text"},
               {"size", 34},
               {"color", "#3A2414"},
               {"bold", true},
               {"align", "left"},
               {"text", text}}}}};
}

}  // namespace

void MenuControllerBadgeSelection::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(OnClick(screen, "Card/Button_Equip", [this] { Equip(); }));
    // The card has nothing to show until a badge is tapped.
    SetActive(screen, "Card", false);
    Build();
}

void MenuControllerBadgeSelection::OnDestroy() {
    subscriptions_.clear();
}

void MenuControllerBadgeSelection::Build() {
    const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
    engine::SceneObject* list = Object().FindChild("List");
    if (!sources || !list || !engine::Runtime::Exists())
        return;
    const progression::PlayerBadges& definitions = sources.badges->Definitions();
    equipped_ = sources.badges->GetPlayerBadge(sources.ownId()).selectionId;
    // The loop below opens a header whenever the tier changes, so badges of one tier must be
    // adjacent; any other order would repeat headers.
    badges_ = definitions.SortedByTier();
    int y = 0;
    int column = 0;
    // Empty until the first badge. An empty optional differs from every number, so the first badge
    // opens a header whatever its tier is.
    std::optional<int> tier;
    for (const progression::PlayerBadge& badge : badges_) {
        if (badge.tier != tier) {
            // Moves past the last row of the previous tier; before the first header there is no
            // such row. With seven badges in the first tier, its header is at 0, its rows at 60
            // and 240, and the next header at 420.
            if (tier)
                y += kCell;
            tier = badge.tier;
            column = 0;
            std::string title;
            // A tier without a record still gets its header line, with an empty text.
            if (auto record = definitions.GetBadgeTier(badge.tier)) {
                if (!record->hideTierNumberInBadgeSelection)
                    title = Localized("badge_tier") + " " + std::to_string(badge.tier) + " · ";
                title += Localized(record->badgeLocaKey);
            }
            engine::Scenes().Instantiate(Header(badge.tier, title, y), list, "BadgeSelection");
            y += kHeader;
        } else if (column == kColumns) {
            // Wraps before placing the sixth badge of a row, so a tier with exactly five badges
            // does not leave an empty row behind it.
            column = 0;
            y += kCell;
        }
        // The column is used for the position first and raised afterwards, so it counts the badges
        // already in the row.
        engine::Scenes().Instantiate(
            Entry(badge, column++ * kCell, y, sources.badges->IsUnlocked(badge)), list,
            "BadgeSelection");
        // The handler keeps its own copy of the badge, so it does not depend on the loop's
        // reference.
        subscriptions_.push_back(
            OnClick(*list, EntryName(badge.selectionId), [this, badge] { ShowCard(badge); }));
    }
    MarkEquipped();
}

void MenuControllerBadgeSelection::ShowCard(const progression::PlayerBadge& badge) {
    const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
    engine::SceneObject& screen = Object();
    // Equip reads this id, as the equip button itself does not carry a badge.
    shown_ = badge.selectionId;
    SetActive(screen, "Card", true);
    SetText(screen, "Card/Title", Localized(badge.locaTitle));
    SetText(screen, "Card/Description", Localized(badge.locaDescription));
    SetSprite(screen, "Card/Badge/Backdrop", badge.spriteBadgeBackdrop);
    SetSprite(screen, "Card/Badge/Border", badge.spriteBadgeBorder);
    SetSprite(screen, "Card/Badge/Pin", badge.spriteBadgePin);
    const bool unlocked = sources.badges->IsUnlocked(badge);
    const bool worn = badge.selectionId == equipped_;
    // An unlocked badge that is not worn offers the equip button, a locked one shows the locked
    // button instead, and the worn one shows the equipped mark.
    SetActive(screen, "Card/Button_Equip", unlocked && !worn);
    SetActive(screen, "Card/Button_Locked", !unlocked);
    SetActive(screen, "Card/Equipped", worn);
}

void MenuControllerBadgeSelection::Equip() {
    const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
    // Without a card opened before, there is no badge to equip.
    if (!shown_ || !sources)
        return;
    const progression::PlayerBadge badge = sources.badges->GetPlayerBadgeFromSelectionId(*shown_);
    // If the service turns the badge down, the markers and the card stay as they were.
    if (!sources.badges->UploadSelectedPlayerBadge(badge))
        return;
    // Must come first: MarkEquipped and ShowCard both compare against it. Showing the card again
    // replaces the equip button with the equipped mark.
    equipped_ = badge.selectionId;
    MarkEquipped();
    ShowCard(badge);
}

void MenuControllerBadgeSelection::MarkEquipped() {
    // Goes over all badges so that the old marker is cleared along with setting the new one.
    for (const progression::PlayerBadge& badge : badges_)
        SetActive(Object(), "List/" + EntryName(badge.selectionId) + "/Equipped",
                  badge.selectionId == equipped_);
}

}  // namespace ui
