/*
 * Builds the match list from the history service and runs the record panel over it. Start wires
 * the buttons, ties the service's three match events to Rebuild and builds once; each later event
 * replaces the rows. A row's OnGame passes its record path to ShowRecordPanel, which keeps it in
 * chosen_. Replay, copy and save work on that path, so the panel has to be opened before them.
 */
#include "ui/screens/MatchHistoryController.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "progression/MatchHistoryService.h"
#include "progression/TimeHelper.h"
#include "session/GameMode.h"
#include "session/MatchRecorder.h"
#include "ui/screens/MatchHistoryEntry.h"
#include "ui/screens/MenuControllerReplay.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/RecordExport.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

void MatchHistoryController::Configure(const nlohmann::json& settings) {
    // A key that is absent or not a string keeps the template path it had.
    for (auto [name, into] :
         {std::pair{"WinPrefab", &WinPrefab}, std::pair{"LosePrefab", &LosePrefab},
          std::pair{"DrawPrefab", &DrawPrefab}})
        if (auto value = settings.find(name); value != settings.end() && value->is_string())
            *into = value->get<std::string>();
}

void MatchHistoryController::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(
        OnClick(screen, "RecordPanel/Button_Replay", [this] { ReplayRecord(); }));
    subscriptions_.push_back(OnClick(screen, "RecordPanel/Button_Copy", [this] { CopyRecord(); }));
    subscriptions_.push_back(OnClick(screen, "RecordPanel/Button_Save", [this] { SaveRecord(); }));
    subscriptions_.push_back(OnClick(screen, "RecordPanel/Button_Close",
                                     [this] { SetActive(Object(), "RecordPanel", false); }));
    progression::MatchHistoryService* history = ScreenFeeds::Instance().History().history;
    if (history) {
        // Takes whatever arguments an event passes, so one handler fits all three events.
        auto rebuild = [this](auto&&...) { Rebuild(); };
        subscriptions_.push_back(history->OnMatchReceived.Subscribe(rebuild));
        subscriptions_.push_back(history->OnMatchAdded.Subscribe(rebuild));
        subscriptions_.push_back(history->OnMatchRemoved.Subscribe(rebuild));
        // Loading starts after the subscriptions, so matches it brings in, at once or later, reach
        // Rebuild.
        history->LoadMatches();
        following_ = history->Follow();
    }
    // Shows what the service holds already, or the placeholder when there is no service, without
    // waiting for an event.
    Rebuild();
}

void MatchHistoryController::OnDestroy() {
    following_.Reset();
    // The handlers capture this, so they have to go before the component does.
    subscriptions_.clear();
}

const std::string& MatchHistoryController::PrefabFor(rules::GameEnd result) const {
    // The list's owner counts as player two here, so a win of player one picks the lose template.
    // Values other than the two wins fall to the draw template.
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
            // Hiding takes the old row out of view at once and marks it as handled, so a second
            // Rebuild in the same frame does not destroy it twice.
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
    // The service's list runs oldest first. Only the local copy is turned around, so the service
    // keeps its order.
    std::reverse(matches.begin(), matches.end());
    // Taken once, so the ages in all rows are measured from the same moment.
    const int64_t now = progression::TimeHelper::GetTimestampSeconds();
    const session::GameMode* mode = session::GameMode::Instance();
    // Without a game mode the path is empty; no record is then looked up and the rows hide their
    // game button.
    const std::filesystem::path records = mode ? mode->RecordsFolder() : std::filesystem::path();
    for (std::size_t i = 0; i < matches.size(); ++i) {
        engine::SceneObject* row = scenes.Instantiate(PrefabFor(matches[i].Result), container);
        if (!row)
            continue;
        row->SetName("Row" + std::to_string(i));  // newest first: Row0 is the last match
        // The place follows the match index: Row2 sits at 2 * 150 = 300. A template that fails to
        // load leaves a gap, and the rows after it keep their places.
        row->Transform().position.y = static_cast<float>(i * kRowHeight);
        auto* entry = row->GetComponent<MatchHistoryEntry>();
        if (!entry) {
            engine::Log::Error("Entry without script");
            continue;
        }
        entry->SetUp(
            matches[i], now,
            records.empty() ? std::nullopt : session::FindRecord(records, matches[i].MatchId));
        const std::string about = (matches[i].Opponent.empty() ? Localized("profile_unnamed_player")
                                                               : matches[i].Opponent) +
                                  "  ·  " + DateText(matches[i].Timestamp);
        // The label is captured by value because the click comes after this loop has ended.
        entry->OnGame = [this, about](const std::filesystem::path& record) {
            ShowRecordPanel(record, about);
        };
    }
}

void MatchHistoryController::ShowRecordPanel(const std::filesystem::path& record,
                                             const std::string& about) {
    chosen_ = record;
    SetActive(Object(), "RecordPanel", true);
    SetText(Object(), "RecordPanel/Match", about);
}

void MatchHistoryController::ReplayRecord() {
    SetActive(Object(), "RecordPanel", false);
    OpenReplay(ReadReplayFile(chosen_));
}

void MatchHistoryController::CopyRecord() {
    const auto text = ReadRecordText(chosen_);
    // Logged only when the record could be read and Share reported success.
    if (text &&
        engine::PlatformServices::Get().Share(*text, Localized("matchhistory_notice_copied")))
        engine::Log::Info("Match record copied: " + chosen_.filename().string());
}

void MatchHistoryController::SaveRecord() {
    engine::PlatformServices& platform = engine::PlatformServices::Get();
    // No path means the export failed; the player gets a notice either way.
    if (const auto path = ExportRecord(chosen_, GamesFolder())) {
        engine::Log::Info("Match record saved: " + path->string());
        platform.Notify(Localized("matchhistory_notice_saved") + "\n" + path->string());
    } else {
        platform.Notify(Localized("matchhistory_notice_save_failed"));
    }
}

}  // namespace ui
