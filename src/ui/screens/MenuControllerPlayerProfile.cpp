/*
 * Fills the profile screen for the player selected in PlayerProfilePublicService. Show reads that
 * selection, settles whether it is the own profile, lays out the rows, hands the id to the avatar
 * and badge loaders, and then draws what is cached. Listen subscribes to the progress and
 * statistics feeds before asking them for data, and each report redraws the matching part.
 * OpenPlayerProfile stores the selection first, because both of its paths, an open screen shown
 * again and a freshly loaded one, read it from there.
 */
#include "ui/screens/MenuControllerPlayerProfile.h"

#include <array>

#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "progression/PlayerScore.h"
#include "progression/PlayerStatistics.h"
#include "progression/ScoreService.h"
#include "progression/StatsService.h"
#include "session/SessionServices.h"
#include "settings/Storage.h"
#include "ui/screens/MatchHistoryController.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenFeeds.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using progression::ResultKind;
using progression::StatsColumn;
using rules::RuleSet;

// The text is the last part of an object path: "Stats/Wins/" with "Easy" gives "Stats/Wins/Easy".
// It has to match the object names in the scene and is not a label for the player.
constexpr std::array<std::pair<StatsColumn, const char*>, 4> kColumns = {{
    {StatsColumn::Easy, "Easy"},
    {StatsColumn::Medium, "Medium"},
    {StatsColumn::Hard, "Hard"},
    {StatsColumn::Multiplayer, "Online"},
}};
constexpr std::array<std::pair<ResultKind, const char*>, 3> kKinds = {{
    {ResultKind::Wins, "Stats/Wins/"},
    {ResultKind::Draws, "Stats/Draws/"},
    {ResultKind::Defeats, "Stats/Defeats/"},
}};
constexpr const char* kTotals = "Stats/Totals/";
constexpr float kStatsCardHeight = 640;
constexpr float kPublicStatsCardHeight = 220;
// The rows only the own profile shows.
constexpr const char* kPrivateRows[] = {"Stats/Draws", "Stats/Defeats", "Stats/Totals",
                                        "Button_History", "Button_Avatar"};

const char* StandingPath(RuleSet ruleSet) {
    return ruleSet == RuleSet::Brazilian ? "Standing/Brazilian/" : "Standing/English/";
}

// Empty while no id source is set; Show then still treats an empty selection as the own profile,
// but without an id to load data for.
std::string OwnId() {
    const ProfileSources& profiles = ScreenFeeds::Instance().Profiles();
    return profiles.ownId ? profiles.ownId() : std::string();
}

std::string OwnName() {
    session::SessionServices* services = Services();
    return services && services->account ? services->account->DisplayName() : std::string();
}

// The check for a loaded scene keeps a second click from stacking the same overlay twice.
void OpenOverlay(const std::string& scene) {
    if (engine::Runtime::Exists() && !engine::Scenes().GetScene(scene))
        engine::Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
}

}  // namespace

void MenuControllerPlayerProfile::Start() {
    Connect();
    Show();
}

// The feed callbacks hold this, so they are dropped before the component goes away.
void MenuControllerPlayerProfile::OnDestroy() {
    listening_.clear();
    buttons_.clear();
    PlayerProfilePublicService::Instance().FlushPlayerData();
}

void MenuControllerPlayerProfile::Connect() {
    engine::SceneObject& screen = Object();
    buttons_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    // The history lies under the profiles it opens, so the own profile makes way for it.
    buttons_.push_back(OnClick(screen, "Button_History", [this] {
        OpenOverlay(MatchHistoryController::SceneName);
        CloseOverlay(Object());
    }));
    buttons_.push_back(OnClick(screen, "Button_Avatar", [] {
        OpenOverlay(settings::Storage::Instance().AvatarSelectionScene);
    }));
}

// Can run again on an open screen: id, name and own_ are all set anew from the selection before
// anything is drawn.
void MenuControllerPlayerProfile::Show() {
    const PlayerProfilePublicService& selection = PlayerProfilePublicService::Instance();
    const std::string ownId = OwnId();
    activePlayfabId_ = selection.CurrentlySelectedPlayerId();
    activeName_ = selection.CurrentlySelectedDisplayName();
    // No selection means the own profile, and so does selecting oneself, for instance from a list
    // of players. With own id "A", the selections "" and "A" are own and "B" is not.
    own_ = activePlayfabId_.empty() || activePlayfabId_ == ownId;
    if (own_) {
        activePlayfabId_ = ownId;
        activeName_ = OwnName();
    } else if (!progression::IsValidPlayerId(activePlayfabId_)) {
        // own_ stays false here, so the private rows stay hidden, and the empty id makes the later
        // steps skip the loaders and the statistics read.
        activePlayfabId_.clear();  // shown as a stranger without data
    }
    engine::SceneObject& screen = Object();
    SetTextKey(screen, "Title", own_ ? "profile_own_title" : "profile_title");
    ShowName();
    for (const char* path : kPrivateRows)
        SetActive(screen, path, own_);
    // Other players' table is one row: its card ends below it.
    if (engine::SceneObject* card = screen.FindChild("StatsCard"))
        card->Transform().sizeDelta.y = own_ ? kStatsCardHeight : kPublicStatsCardHeight;
    if (!activePlayfabId_.empty()) {
        if (auto* avatar = Part<AvatarLoader>(screen, "Card/Avatar"))
            avatar->InitializePlayerId(activePlayfabId_);
        if (auto* badge = Part<BadgesLoader>(screen, "Card/Badge"))
            badge->InitializePlayerId(activePlayfabId_);
    }
    Listen();
    // Draws the cached values at once, so the screen is filled while the requested data is still
    // on its way.
    ShowStandings();
    ShowStatistics();
}

// Clearing first matters when Show runs again: otherwise the callbacks of the previous showing
// would pile up and redraw several times per report. Each subscription is made before its request,
// so a report raised during the request itself is not missed.
void MenuControllerPlayerProfile::Listen() {
    listening_.clear();
    ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    listening_.push_back(progress.changed.Subscribe([this] {
        ShowStandings();
        ShowName();
    }));
    progress.Refresh(own_ ? std::string() : activePlayfabId_);
    const HistorySources& sources = ScreenFeeds::Instance().History();
    if (!sources || activePlayfabId_.empty())
        return;
    // Each report draws the cached record; only showing the screen asks for a read.
    listening_.push_back(
        sources.stats->OnStatisticsRead.Subscribe([this](const std::string& id, bool) {
            // The feed reports reads for other players too; those leave this table alone.
            if (id == activePlayfabId_)
                ShowStatistics();
        }));
    listening_.push_back(
        sources.stats->OnGetStatisticUpdate.Subscribe([this] { ShowStatistics(); }));
    sources.stats->CacheAndUpdateStatistics(activePlayfabId_);
}

// Runs again on each progress change, so a name that reaches the score record later still replaces
// the placeholder. Once found, it is kept in activeName_ and the record is not asked again.
void MenuControllerPlayerProfile::ShowName() {
    // A profile opened without a name takes the one the player's score record holds.
    const HistorySources& sources = ScreenFeeds::Instance().History();
    if (activeName_.empty() && !own_ && sources && !activePlayfabId_.empty())
        if (const progression::PlayerScore* record =
                sources.scores->GetEnemyRecord(activePlayfabId_))
            activeName_ = record->Name;
    if (activeName_.empty())
        SetTextKey(Object(), "Card/Name", "profile_unnamed_player");
    else
        SetText(Object(), "Card/Name", activeName_);
}

void MenuControllerPlayerProfile::ShowStandings() {
    const ProgressFeed& progress = ScreenFeeds::Instance().Progress();
    for (RuleSet ruleSet : {RuleSet::Brazilian, RuleSet::English}) {
        if (own_)
            ShowStanding(ruleSet, progress.PlayerScore(ruleSet), progress.PlayerRank(ruleSet));
        else
            ShowStanding(ruleSet, progress.OpponentScore(activePlayfabId_, ruleSet),
                         progress.OpponentRank(activePlayfabId_, ruleSet));
    }
}

// A score of 1200 with rank 0 shows the score alone; a score of 0 with rank 5 shows just the
// unranked note. Hidden values are not rewritten, which is harmless because they are set again
// before they are shown.
void MenuControllerPlayerProfile::ShowStanding(RuleSet ruleSet, int score, int rank) {
    engine::SceneObject& screen = Object();
    const std::string row = StandingPath(ruleSet);
    // No score (or none above 0) is unranked; a rank still on its way stays hidden.
    const bool ranked = score > 0;
    SetActive(screen, row + "UnrankedInfo", !ranked);
    SetActive(screen, row + "ScoreInfo", ranked);
    SetActive(screen, row + "RankInfo", ranked && rank > 0);
    if (ranked)
        SetText(screen, row + "ScoreInfo/Value", std::to_string(score));
    if (ranked && rank > 0)
        SetText(screen, row + "RankInfo/Value", std::to_string(rank));
}

// The local optional owns the record while ShowCounters reads it through the pointer; with no
// sources, id or record the pointer is null.
void MenuControllerPlayerProfile::ShowStatistics() {
    const HistorySources& sources = ScreenFeeds::Instance().History();
    std::optional<progression::PlayerStatistics> record;
    if (sources && !activePlayfabId_.empty())
        record = sources.stats->GetPlayerStatistics(activePlayfabId_);
    ShowCounters(record ? &*record : nullptr);
}

// A null record writes 0 into every cell instead of skipping them, so the numbers of a previously
// shown player cannot remain. The draw, defeat and total cells are written even while their rows
// are hidden.
void MenuControllerPlayerProfile::ShowCounters(const progression::PlayerStatistics* record) {
    engine::SceneObject& screen = Object();
    for (auto [column, name] : kColumns) {
        for (auto [kind, row] : kKinds)
            SetText(screen, std::string(row) + name,
                    std::to_string(record ? record->Counter(kind, column) : 0));
        SetText(screen, std::string(kTotals) + name,
                std::to_string(record ? record->GetSum(column) : 0));
    }
}

void OpenPlayerProfile(const std::string& playerId, const std::string& displayName) {
    PlayerProfilePublicService::Instance().Select(playerId, displayName);
    if (!engine::Runtime::Exists())
        return;
    // An open profile is switched to the new player in place, without a second load. The component
    // is looked for on the root objects of the scene. In a newly loaded scene, Start calls Show
    // itself.
    if (engine::Scene* open = engine::Scenes().GetScene(PlayerProfilePublicService::SceneName)) {
        for (const auto& root : open->Roots())
            if (auto* profile = root->GetComponent<MenuControllerPlayerProfile>())
                profile->Show();
        return;
    }
    engine::Scenes().LoadScene(PlayerProfilePublicService::SceneName,
                               engine::LoadSceneMode::Additive);
}

}  // namespace ui
