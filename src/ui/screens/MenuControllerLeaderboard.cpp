/*
 * Runs the score table screen: it shows a page that is already known at once and then refreshes it
 * through a chain of answers. Open asks for the meta data, two meta answers lead on to the own
 * record, and that answer requests a page, which ShowPage draws. The refresh_ state says which
 * answer is awaited, so one that arrives in another state does not advance the chain. Ranks not
 * known when a row is drawn wait in pendingRanks_. The countdown runs beside all this in its own
 * routine.
 */
#include "ui/screens/MenuControllerLeaderboard.h"

#include <string>

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "progression/ScoreTable.h"
#include "progression/SeasonClock.h"
#include "progression/TimeHelper.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using progression::TimeHelper;
using rules::RuleSet;

// The texts show whole minutes, so this only bounds how late a new minute appears.
constexpr double kCountdownTick = 1.0;
constexpr const char* kReset = "Reset";

// Rows count from 0, so the scene needs "List/Row0" to "List/Row9".
std::string RowPath(int row) {
    return "List/Row" + std::to_string(row);
}

// The row's avatar and badge: what its record holds, else the player's stored choice.
void ShowProfile(engine::SceneObject& screen, const std::string& row,
                 const progression::PlayerScore& entry) {
    if (engine::SceneObject* avatar = screen.FindChild(row + "/Avatar"))
        if (auto* loader = avatar->GetComponent<AvatarLoader>()) {
            if (entry.AvatarSelection.empty())
                loader->InitializePlayerId(entry.PlayerID);
            else
                loader->DirectSetPlayerAvatar(entry.PlayerID, entry.AvatarSelection);
        }
    if (engine::SceneObject* badge = screen.FindChild(row + "/Badge"))
        if (auto* loader = badge->GetComponent<BadgesLoader>()) {
            // A badge selection of 0 or less counts as none held in the record.
            if (entry.BadgeSelection > 0)
                loader->DirectSetPlayerBadge(entry.PlayerID, entry.BadgeSelection);
            else
                loader->InitializePlayerId(entry.PlayerID);
        }
}

}  // namespace

// The sources and the selected rule set must be in place before Connect, the button update and the
// countdown, which all read them.
void MenuControllerLeaderboard::Start() {
    sources_ = ScreenFeeds::Instance().Leaderboard();
    selected_ = rules::RulesData::Instance().activeRuleSet;
    Connect();
    // Hides all rows. A null entry makes ShowRow return before it touches the sources, so this
    // also works offline.
    for (int row = 0; row < kRows; ++row)
        ShowRow(row, nullptr);
    UpdateButtons();
    StartCountdown();
    if (!sources_)
        return;  // offline: an empty table
    // Shown ahead of the refresh, because within the minimum time Open asks for nothing and this
    // page is then all the player gets.
    if (!sources_.table->GetUserScores(selected_).empty())
        ShowPage(true);
    Open();
}

// The handlers and the countdown routine hold a raw pointer to this component, so both must end
// with it.
void MenuControllerLeaderboard::OnDestroy() {
    subscriptions_.clear();
    countdown_.Stop();
}

// Leaving and choosing a rule set work without sources; the handlers below the check need them.
void MenuControllerLeaderboard::Connect() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(
        OnClick(screen, "Button_Brazilian", [this] { SetSelectedRuleSetTo(RuleSet::Brazilian); }));
    subscriptions_.push_back(
        OnClick(screen, "Button_English", [this] { SetSelectedRuleSetTo(RuleSet::English); }));
    if (!sources_)
        return;
    // The paging handlers keep a reference to the table itself, so it must outlive these
    // subscriptions. They read selected_ at the time of the tap, not of the connection.
    progression::ScoreTable& table = *sources_.table;
    subscriptions_.push_back(
        OnClick(screen, "Paging/Button_Left", [this, &table] { table.PrevPage(selected_); }));
    subscriptions_.push_back(
        OnClick(screen, "Paging/Button_Right", [this, &table] { table.NextPage(selected_); }));
    subscriptions_.push_back(
        OnClick(screen, "Paging/Button_First", [this, &table] { table.FirstPage(selected_); }));
    subscriptions_.push_back(
        OnClick(screen, "Paging/Button_Player", [this, &table] { table.PlayerPage(selected_); }));
    // Answers for the other rule set are dropped: after a quick switch from Brazilian to English,
    // a late Brazilian page is not drawn.
    subscriptions_.push_back(table.OnLeaderboardUpdate.Subscribe([this](RuleSet ruleSet, bool ok) {
        if (ruleSet == selected_)
            ShowPage(ok);
    }));
    progression::ScoreService& scores = *sources_.scores;
    // Counts answers whatever their rule set or result, and only while they are awaited: the first
    // makes 1, the second makes 2 and moves the chain on. A failed one therefore does not stall
    // it.
    subscriptions_.push_back(scores.OnMetaUpdate.Subscribe([this](RuleSet, bool) {
        if (refresh_ == Refresh::Meta && ++metaAnswers_ == 2)
            MetaArrived();
    }));
    // The buttons are updated even outside a refresh, since a changed own score can open or close
    // the jump to the own page.
    subscriptions_.push_back(
        scores.OnPlayerScoreUpdate.Subscribe([this](const std::string&, bool ok) {
            if (refresh_ == Refresh::Own)
                OwnArrived(ok);
            UpdateButtons();
        }));
    subscriptions_.push_back(scores.OnRankReceived.Subscribe(
        [this](const progression::RankRequest& request, bool ok, int64_t rank) {
            auto waiting = pendingRanks_.find(request);
            if (waiting == pendingRanks_.end())
                return;  // another screen's question
            // Players with equal scores share one request, so a single answer may fill several
            // rows. The list is moved out before the erase destroys its entry.
            const std::vector<int> rows = std::move(waiting->second);
            pendingRanks_.erase(waiting);
            for (int row : rows)
                ShowRank(row, ok ? rank : -1);
        }));
    subscriptions_.push_back(
        sources_.season->OnResetTimeout.Subscribe([this](bool ok) { ResetTimestamp(ok); }));
}

// The stamp is taken when asking, so a refresh that fails counts too. After one at second 1000,
// opening at 1119 asks for nothing and at 1120 it asks again.
void MenuControllerLeaderboard::Open() {
    const int64_t now = TimeHelper::GetTimestampSeconds();
    if (now - LastUpdate < UpdateMinTime)
        return;
    LastUpdate = now;
    // State and counter are set before the request, so that even an answer given during the call
    // is counted.
    refresh_ = Refresh::Meta;
    metaAnswers_ = 0;
    sources_.scores->UpdateMeta();
}

void MenuControllerLeaderboard::MetaArrived() {
    refresh_ = Refresh::Own;
    sources_.scores->UpdatePlayerScore();
}

// With a fresh own record the table jumps to the player's page; without one it just loads the
// selected table.
void MenuControllerLeaderboard::OwnArrived(bool ok) {
    refresh_ = Refresh::None;
    if (ok)
        sources_.table->PlayerPage(selected_);
    else
        sources_.table->UpdateLeaderboard(selected_);
}

// The old rows stay visible until the new page is reported.
void MenuControllerLeaderboard::SetSelectedRuleSetTo(RuleSet ruleSet) {
    selected_ = ruleSet;
    if (sources_)
        sources_.table->UpdateLeaderboard(ruleSet);
    UpdateButtons();
}

// The chosen rule set's button is marked and cannot be tapped again. With two rule sets one flag
// decides both buttons.
void MenuControllerLeaderboard::UpdateButtons() {
    engine::SceneObject& screen = Object();
    const bool english = selected_ == RuleSet::English;
    SetInteractable(screen, "Button_Brazilian", english);
    SetInteractable(screen, "Button_English", !english);
    SetActive(screen, "Button_Brazilian/Selected", !english);
    SetActive(screen, "Button_English/Selected", english);
    // Offline, or with a score of 0, there is no own page to jump to. The first test also keeps
    // the missing sources from being used.
    const bool scored = sources_ && sources_.scores->GetPlayerScore(selected_) > 0;
    SetInteractable(screen, "Paging/Button_Player", scored);
    SetActive(screen, "Paging/Button_Player/Disabled", !scored);
}

// Draws the selected rule set's page from the table. A failed update leaves the rows already
// shown.
void MenuControllerLeaderboard::ShowPage(bool ok) {
    if (!ok) {
        engine::Log::Warning("LeaderboardUpdate failed");
        return;
    }
    const auto& page = sources_.table->GetUserScores(selected_);
    // Near the top a page upwards comes back short: the first page shows instead.
    if (sources_.table->IsPagingForward() &&
        static_cast<int>(page.size()) < progression::ScoreTable::EntriesPerPage) {
        // Asks again and draws nothing now; the answer comes back here through
        // OnLeaderboardUpdate.
        sources_.table->FirstPage(selected_);
        return;
    }
    // Must come before the rows are drawn: ShowRow may report known ranks at once, and a rank
    // still awaited for the old page must not land in a row that now shows another player.
    rankStart_ = rankEnd_ = 0;
    pendingRanks_.clear();
    SetText(Object(), "RankRange/Start", "0");
    SetText(Object(), "RankRange/End", "0");
    for (int row = 0; row < kRows; ++row)
        ShowRow(row, row < static_cast<int>(page.size()) ? &page[row] : nullptr);
}

// A null entry hides the row, which is how a short page leaves its remaining rows empty.
void MenuControllerLeaderboard::ShowRow(int row, const progression::PlayerScore* entry) {
    engine::SceneObject& screen = Object();
    const std::string path = RowPath(row);
    SetActive(screen, path, entry != nullptr);
    if (!entry)
        return;
    // May be empty, in which case no row is marked as the player's own.
    const auto& own = sources_.scores->GetPlayerUserScore();
    SetActive(screen, path + "/Own", own && entry->PlayerID == own->PlayerID);
    SetText(screen, path + "/Name", entry->Name.empty() ? "-" : entry->Name);
    const int64_t score = entry->Score(selected_);
    SetText(screen, path + "/Score", std::to_string(score));
    ShowProfile(screen, path, *entry);
    // 0 means that the rank is not known yet; the row is noted under its score and filled by
    // OnRankReceived.
    const int64_t rank = sources_.scores->GetRank(score, selected_);
    if (rank == 0)
        pendingRanks_[{score, selected_}].push_back(row);
    else
        ShowRank(row, rank);
}

// Widens the page's range as ranks come in, in whatever order: 14, 11 and 17 give 14-14, 11-14 and
// 11-17. Values of 0 or less are printed but stay out of the range.
void MenuControllerLeaderboard::ShowRank(int row, int64_t rank) {
    SetText(Object(), RowPath(row) + "/Rank", std::to_string(rank));
    if (rank <= 0)
        return;
    // Two zeros mean that no rank has been counted yet; taking the minimum with them would hold
    // the start at 0.
    if (rankStart_ == 0 && rankEnd_ == 0) {
        rankStart_ = rankEnd_ = rank;
    } else {
        rankEnd_ = std::max(rankEnd_, rank);
        rankStart_ = std::min(rankStart_, rank);
    }
    SetText(Object(), "RankRange/Start", std::to_string(rankStart_));
    SetText(Object(), "RankRange/End", std::to_string(rankEnd_));
}

void MenuControllerLeaderboard::ResetTimestamp(bool result) {
    if (!result) {
        SetActive(Object(), kReset, false);
        countdown_.Stop();
        return;
    }
    StartCountdown();
}

// Stops a running counter first, so that repeated season answers do not leave several of them
// writing the same texts.
void MenuControllerLeaderboard::StartCountdown() {
    countdown_.Stop();
    if (!sources_ || !sources_.season->GetResetTimestamp() ||
        *sources_.season->GetResetTimestamp() < 0) {
        // Hidden until the reset time is known.
        SetActive(Object(), kReset, false);
        return;
    }
    SetActive(Object(), kReset, true);
    // The texts are written before the first wait, so the counter does not begin with a second of
    // stale digits. The component is a parameter because the lambda object does not outlive this
    // statement.
    countdown_ = StartRoutine([](MenuControllerLeaderboard* self) -> engine::Routine {
        while (self->ShowCountdown())
            co_await engine::WaitSeconds{kCountdownTick};
    }(this));
}

// Needs a known reset time, which StartCountdown checks. With 93784 seconds left it shows 1 day,
// 10 / 5 being no part of it: 7384 / 3600 = 2 hours and 184 / 60 = 3 minutes.
bool MenuControllerLeaderboard::ShowCountdown() {
    const int64_t left = *sources_.season->GetResetTimestamp() - TimeHelper::GetTimestampSeconds();
    engine::SceneObject& screen = Object();
    SetText(screen, "Reset/Days", std::to_string(left / 86400));
    SetText(screen, "Reset/Hours", std::to_string(left % 86400 / 3600));
    SetText(screen, "Reset/Minutes", std::to_string(left % 3600 / 60));
    // A reset time in the past shows once, then the counter stands.
    return left >= 0;
}

}  // namespace ui
