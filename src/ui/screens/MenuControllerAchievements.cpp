/*
 * Builds the achievement list in code as JSON scene nodes: one row per definition, stacked at a
 * fixed pitch inside a Content node that is instantiated under the screen's Scroll object. Rows
 * first come up with a plain done or locked line. For a signed-in player the platform is then
 * asked for unlock times, and its answer is written over that line when it arrives. The
 * achievement's name is part of its row's name, which is how the answer finds the row again.
 */
#include "ui/screens/MenuControllerAchievements.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/ScrollList.h"
#include "progression/AchievementService.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

constexpr int kWidth = 920;
constexpr const char* kInk = "#3A2414";

// "{0}", "{1}" in a localized text, replaced in order.
std::string Fill(std::string text, const std::vector<std::string>& values) {
    // Each mark is replaced once, at its first occurrence, and a mark the text lacks is skipped.
    // "{0} of {1}" with 3 and 12 becomes "3 of 12".
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        if (auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), values[i]);
    }
    return text;
}

// The empty entry at index 0 lets the step index the table directly; steps outside 1 to 9 give an
// empty string.
const char* Roman(int step) {
    static const char* numerals[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    return step > 0 && step < 10 ? numerals[step] : "";
}

std::string Title(const progression::AchievementDefinition& d) {
    std::string title = Localized(d.locaTitle);
    // A definition with step 0 keeps its bare title, while step 3 appends " III".
    if (d.step > 0)
        title += std::string(" ") + Roman(d.step);
    return title;
}

// ShowUnlockTimes spells out the same "Row_" prefix in its path, so the two must change together.
std::string RowName(const progression::AchievementDefinition& d) {
    return "Row_" + d.name;
}

nlohmann::json Rect(int x, int y, int width, int height) {
    return {{"anchor", "topLeft"}, {"pivot", {0, 0}}, {"pos", {x, y}}, {"size", {width, height}}};
}

nlohmann::json Label(const char* name, nlohmann::json rect, int size, const std::string& text,
                     const char* color = kInk, bool bold = false) {
    return {{"name", name},
            {"rect", std::move(rect)},
            {"components",
             {{{"type", "Text"},
               {"size", size},
               {"color", color},
               {"bold", bold},
               {"align", "left"},
               {"valign", "top"},
               {"text", text}}}}};
}

// The done state comes from the definition's own flag and the bar from the progress passed in;
// neither is derived from the other here.
nlohmann::json Row(const progression::AchievementDefinition& d, int progress, int y) {
    const bool done = d.achivementComplete;
    // Progress beyond the goal is capped, so 12 of 10 reads "10 / 10" with a full bar.
    const int shown = std::min(progress, d.amount);
    // The cast comes before the division, so 3 of 4 gives 0.75 and not 0; a goal of zero gives an
    // empty bar instead of dividing.
    const float fraction = d.amount > 0 ? static_cast<float>(shown) / d.amount : 0.0f;
    const std::string description =
        Fill(Localized(d.locaDescription), {std::to_string(d.descriptionValue)});
    return {
        {"name", RowName(d)},
        {"rect", Rect(0, y, kWidth, MenuControllerAchievements::kRowHeight - 10)},
        {"components", {{{"type", "Image"}, {"sprite", "Textures/PNL_ListRow"}}}},
        {"children",
         {{{"name", "Icon"},
           {"rect", Rect(20, 35, 110, 110)},
           {"components",
            {{{"type", "Image"}, {"sprite", done ? "Textures/ICO_Trophy" : "Textures/ICO_Lock"}}}}},
          Label("Title", Rect(150, 12, 570, 50), 36, Title(d), kInk, true),
          Label("Description", Rect(150, 62, 570, 80), 28, description),
          Label("Unlocked", Rect(150, 140, 570, 34), 26,
                Localized(done ? "achievements_done" : "achievements_locked"),
                done ? "#2E7D4F" : "#8A7460"),
          {{"name", "Bar"},
           {"rect", Rect(740, 62, 160, 26)},
           {"components",
            {{{"type", "ProgressBar"},
              {"value", fraction},
              {"background", "#D9C9A8"},
              {"fill", "#4F9D69"}}}}},
          Label("Count", Rect(740, 96, 160, 40), 30,
                std::to_string(shown) + " / " + std::to_string(d.amount), kInk, true)}}};
}

std::string Day(std::int64_t unixSeconds) {
    const std::time_t when = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    gmtime_r(&when, &parts);
    // The date takes ten characters and the terminator, which fits in 16. The day is counted in
    // UTC: 0 gives "1970-01-01" and 86400 gives "1970-01-02".
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

}  // namespace

void MenuControllerAchievements::Start() {
    subscriptions_.push_back(OnClick(Object(), "Button_Back", [this] { CloseOverlay(Object()); }));
    Build();
}

void MenuControllerAchievements::OnDestroy() {
    subscriptions_.clear();
}

void MenuControllerAchievements::Build() {
    progression::AchievementService* service = ScreenFeeds::Instance().Achievements();
    engine::SceneObject& screen = Object();
    engine::SceneObject* scroll = screen.FindChild("Scroll");
    const bool signedIn = service && service->Platform().IsLoggedIn();
    // Set before the early return below, so the hint and the summary are right even when no list
    // can be built. A missing service counts as signed out.
    SetActive(screen, "Offline", !signedIn);
    SetActive(screen, "Summary", signedIn);
    if (!service || !scroll || !engine::Runtime::Exists())
        return;
    const auto& definitions = service->Definitions();
    nlohmann::json rows = nlohmann::json::array();
    int unlocked = 0;
    for (size_t i = 0; i < definitions.size(); ++i) {
        rows.push_back(Row(definitions[i], service->Progress(definitions[i].name),
                           static_cast<int>(i) * kRowHeight));
        unlocked += definitions[i].achivementComplete ? 1 : 0;
    }
    // The content is as tall as its rows together, 12 definitions making 2280, so that the scroll
    // area covers the last one.
    const int height = static_cast<int>(definitions.size()) * kRowHeight;
    engine::Scenes().Instantiate(
        {{"name", "Content"}, {"rect", Rect(0, 0, kWidth, height)}, {"children", rows}}, scroll,
        "Achievements");
    SetText(screen, "Summary",
            Fill(Localized("achievements_summary"),
                 {std::to_string(unlocked), std::to_string(definitions.size())}));
    if (auto* list = Part<engine::ScrollList>(screen, "Scroll"))
        list->SetNormalizedPosition(0.0f);
    // A signed-out player still gets the full list, with the done or locked lines the rows were
    // built with.
    if (!signedIn)
        return;
    // The answer may come after this component is gone. alive_ is destroyed with it, so lock()
    // then fails and `this` is not used; the weak pointer has to be tested first.
    service->Platform().LoadAchievements(
        [weak = std::weak_ptr<int>(alive_),
         this](std::optional<progression::GameService::Unlocked> times) {
            // An answer without times leaves the lines from Build as they are.
            if (weak.lock() && times)
                ShowUnlockTimes(*times);
        });
}

void MenuControllerAchievements::ShowUnlockTimes(
    const progression::GameService::Unlocked& unlocked) {
    // The path follows the tree made in Build: Content, then the row, then its Unlocked label.
    // Only the text changes; the colour stays the one chosen in Row.
    for (const auto& [name, when] : unlocked)
        SetText(Object(), "Scroll/Content/Row_" + name + "/Unlocked",
                Fill(Localized("achievements_unlocked"), {Day(when)}));
}

}  // namespace ui
