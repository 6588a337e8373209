#include "ui/screens/MatchHistoryController.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "progression/MatchHistoryService.h"
#include "progression/TimeHelper.h"
#include "ui/screens/MatchHistoryEntry.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

void MatchHistoryController::Configure(const nlohmann::json& settings) {
    for (auto [name, into] :
         {std::pair{"WinPrefab", &WinPrefab}, std::pair{"LosePrefab", &LosePrefab},
          std::pair{"DrawPrefab", &DrawPrefab}})
        if (auto value = settings.find(name); value != settings.end() && value->is_string())
            *into = value->get<std::string>();
}

void MatchHistoryController::Start() {
    subscriptions_.push_back(OnClick(Object(), "Button_Back", [this] { CloseOverlay(Object()); }));
    progression::MatchHistoryService* history = ScreenFeeds::Instance().History().history;
    if (history) {
        auto rebuild = [this](auto&&...) { Rebuild(); };
        subscriptions_.push_back(history->OnMatchReceived.Subscribe(rebuild));
        subscriptions_.push_back(history->OnMatchAdded.Subscribe(rebuild));
        subscriptions_.push_back(history->OnMatchRemoved.Subscribe(rebuild));
        history->LoadMatches();
        following_ = history->Follow();
    }
    Rebuild();
}

void MatchHistoryController::OnDestroy() {
    following_.Reset();
    subscriptions_.clear();
}

const std::string& MatchHistoryController::PrefabFor(rules::GameEnd result) const {
    switch (result) {
        case rules::GameEnd::Player1Wins:
            return LosePrefab;
        case rules::GameEnd::Player2Wins:
            return WinPrefab;
        default:
            return DrawPrefab;
    }
}

void MatchHistoryController::Rebuild() {
    engine::SceneObject* container = Object().FindChild("Container");
    if (!container || !engine::Runtime::Exists())
        return;
    engine::SceneManager& scenes = engine::Scenes();
    for (const auto& row : container->Children())
        if (row->ActiveSelf()) {  // the rows of an earlier build this frame are going already
            row->SetActive(false);
            scenes.Destroy(*row);
        }
    progression::MatchHistoryService* history = ScreenFeeds::Instance().History().history;
    std::vector<progression::Match> matches;
    if (history)
        matches = history->GetMatches();
    SetActive(Object(), "NoEntry", matches.empty());
    if (matches.empty()) {
        engine::Log::Info("No matches to show");
        return;
    }
    std::reverse(matches.begin(), matches.end());
    const int64_t now = progression::TimeHelper::GetTimestampSeconds();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        engine::SceneObject* row = scenes.Instantiate(PrefabFor(matches[i].Result), container);
        if (!row)
            continue;
        row->SetName("Row" + std::to_string(i));  // newest first: Row0 is the last match
        row->Transform().position.y = static_cast<float>(i * kRowHeight);
        if (auto* entry = row->GetComponent<MatchHistoryEntry>())
            entry->SetUp(matches[i], now);
        else
            engine::Log::Error("Entry without script");
    }
}

}  // namespace ui
