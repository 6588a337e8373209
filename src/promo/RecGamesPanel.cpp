/*
 * Runs the panel from the choice of its content to the follow-up of a rating. Start wires the
 * buttons and, in the first panel of a run, waits for the downloader; a later panel goes straight
 * to ShowRecommendations, which reads the chosen configuration and fills the scene. The rating
 * figures pass through the state held by RecInfoHolderScript, so they and the vote outlast a
 * single panel. A vote goes from OnRateStarClick to OnRateAcceptClick, which stores it, raises the
 * events and normally ends in a question whose Yes action waits in onYes_.
 */
#include "promo/RecGamesPanel.h"

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Device.h"
#include "engine/scene/SceneObject.h"
#include "promo/RecAppPanel.h"
#include "promo/RecGamesChoice.h"
#include "promo/RecGamesDownloader.h"
#include "promo/RecGamesParser.h"
#include "promo/RecGamesSettings.h"
#include "promo/RecInfoHolderScript.h"
#include "ui/screens/ContactSettings.h"
#include "ui/screens/ScreenParts.h"
#include "ui/screens/SendContractMail.h"

namespace promo {
namespace {

// Star objects are numbered from 1, so the loops run from 1 to kStars inclusive.
constexpr int kStars = 5;
constexpr const char* kOverlay = "Overlay";

std::string StarPath(int i) {
    return "Overlay/Rating/Star" + std::to_string(i);
}

const char* TypeName(RecommendedGames::versionTypeRecGames type) {
    switch (type) {
        case RecommendedGames::versionTypeRecGames::DEFAULT_REC_GAMES:
            return "DEFAULT_REC_GAMES";
        case RecommendedGames::versionTypeRecGames::REMOTE_REC_GAMES:
            return "REMOTE_REC_GAMES";
        default:
            return "UNDEFINED_REC_GAMES";
    }
}

// A configured language wins over the device's. The stored version is read at the time of the
// call, so after a download it is the one Finish has just written. The values follow the field
// order of RecGamesChoiceInput; swapping the two languages would still compile.
RecGamesChoiceInput ChoiceInput() {
    const RecGamesSettings& settings = RecGamesSettings::Instance();
    const std::string language = settings.mainLanguageISOCode.empty()
                                     ? RecGamesLanguage(engine::Device::Get().Language())
                                     : settings.mainLanguageISOCode;
    return {RecGamesFolders{settings.localFolder}, language, settings.defaultBackupLanguageISOCode,
            engine::PreferenceStore::Get().GetString(RecGamesDownloader::kLocalVersionKey)};
}

}  // namespace

// Defined here rather than in the header because the unique_ptr member needs the complete
// RecGamesDownloader type to destroy it.
RecGamesPanel::RecGamesPanel() = default;
RecGamesPanel::~RecGamesPanel() = default;

void RecGamesPanel::Start() {
    Connect();
    // Both handlers are assigned here, overwriting earlier values, so a replacement has to be set
    // after Start has run.
    AdditionalEventLowRating = [this](const std::string& title, const std::string& yes,
                                      const std::string& no) {
        AskQuestion(title, yes, no,
                    [] { ui::OpenSupportMail(ui::ContactSettings::Load().supportMail); });
    };
    AdditionalEventHighRating = [this](const std::string& title, const std::string& yes,
                                       const std::string& no, const std::string& url) {
        // The url is copied into the action, which stays in onYes_ until Yes is tapped, long after
        // the reference passed in may have gone.
        AskQuestion(title, yes, no, [url] { OpenStorePage(url); });
    };
    Open(false);
    RecInfoHolderScript& holder = RecInfoHolderScript::Instance();
    if (holder.launchCounted) {
        ShowRecommendations();
        return;
    }
    // Set before anything else, so another panel created later in this run neither counts the
    // launch nor downloads again.
    holder.launchCounted = true;
    ++holder.State().launchNr;
    // The button must be hidden before the downloader starts. Without a server address the failure
    // is raised inside Start, and hiding the button afterwards would undo what ShowRecommendations
    // has just shown.
    ui::SetActive(Object(), "Button_Open", false);
    const RecGamesSettings& settings = RecGamesSettings::Instance();
    downloader_ = std::make_unique<RecGamesDownloader>(engine::HttpClient::Shared(),
                                                       engine::PreferenceStore::Get(),
                                                       RecGamesFolders{settings.localFolder});
    // The downloader lives as long as the panel and raises nothing once destroyed.
    downloader_->Start(
        settings, {[this](const std::string& reason) {
                       engine::Log::Info("Loading failed: " + reason);
                       ShowRecommendations();
                   },
                   [this] { ShowRecommendations(); }, [this](bool) { ShowRecommendations(); }});
}

void RecGamesPanel::OnDestroy() {
    // The click handlers and the download callbacks capture `this`, so both are dropped here,
    // while the panel still exists.
    subscriptions_.clear();
    downloader_.reset();
}

void RecGamesPanel::Connect() {
    engine::SceneObject& panel = Object();
    subscriptions_.push_back(ui::OnClick(panel, "Button_Open", [this] { Open(true); }));
    subscriptions_.push_back(ui::OnClick(panel, "Overlay/Button_Close", [this] { Open(false); }));
    for (int i = 1; i <= kStars; ++i)
        subscriptions_.push_back(
            ui::OnClick(panel, StarPath(i), [this, i] { OnRateStarClick(i); }));
    subscriptions_.push_back(
        ui::OnClick(panel, "Overlay/Rating/Button_Accept", [this] { OnRateAcceptClick(); }));
    subscriptions_.push_back(ui::OnClick(panel, "Overlay/Question/Button_Yes", [this] {
        ui::SetActive(Object(), "Overlay/Question", false);
        // The action is moved to a local and the question hidden before it runs, so it can ask a
        // new question without having that one closed or its own function replaced.
        if (auto yes = std::move(onYes_))
            yes();
    }));
    subscriptions_.push_back(ui::OnClick(panel, "Overlay/Question/Button_No", [this] {
        ui::SetActive(Object(), "Overlay/Question", false);
        onYes_ = nullptr;
    }));
}

void RecGamesPanel::Open(bool shown) {
    ui::SetActive(Object(), kOverlay, shown);
    // Closing also drops an open question, so the overlay does not come back with it the next
    // time.
    if (!shown)
        ui::SetActive(Object(), "Overlay/Question", false);
}

void RecGamesPanel::ShowRecommendations() {
    // The result of the download is not passed in: whether it failed, was current or finished, the
    // choice is made afresh from what is stored.
    games_ = ChooseRecGames(ChoiceInput());
    if (!games_) {
        engine::Log::Warning("RecGames is null");
        ui::SetActive(Object(), "Button_Open", false);
        Open(false);
        return;
    }
    engine::Log::Info(Object().Name() + ":OnLoaded: withVersionType: " +
                      TypeName(games_->versionType) + " withVersion: " + games_->version);
    // DecidePanel reads the thresholds from the shared state, so they have to be copied there
    // first.
    CopyRatingSettings(*games_);
    panel_ = DecidePanel();
    ui::SetActive(Object(), "Button_Open", true);
    ui::SetActive(
        Object(), "Button_Open/Badge",
        panel_ == MainPanel::Rating && !RecInfoHolderScript::Instance().State().hasRatedThisLaunch);
    ui::SetActive(Object(), "Overlay/Recommendations", panel_ == MainPanel::Recommendations);
    ui::SetActive(Object(), "Overlay/Rating", panel_ == MainPanel::Rating);
    ui::SetText(Object(), "Overlay/Title", games_->title);
    const RecommendedGames::RecommendedGame* apps[] = {&games_->app1, &games_->app2, &games_->app3};
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject* child =
            Object().FindChild("Overlay/Recommendations/App" + std::to_string(i + 1));
        // A child that is absent or has no RecAppPanel is skipped, and the other apps are still
        // filled.
        if (auto* app = child ? child->GetComponent<RecAppPanel>() : nullptr)
            app->Show(*apps[i], [this] { Open(false); });
    }
    // This comes after CopyRatingSettings because both can write TopText: if a vote was already
    // given in this run, the thank-you text must replace the title.
    ShowStars();
}

void RecGamesPanel::CopyRatingSettings(const RecommendedGames& games) {
    RatingState& state = RecInfoHolderScript::Instance().State();
    state.rtgActive = games.rtgActive;
    // With rating inactive, only that flag is copied; the thresholds already in the state stay as
    // they were.
    if (!games.rtgActive)
        return;
    state.maxIgnoreRatesValue = games.rtgRetention;
    state.rtgMinLaunches = games.rtgMinLaunches;
    state.rtgMinSecs = games.rtgMinSecs;
    state.rtgForce = games.rtgForce;
    state.rtgHighScoreStars = games.rtgMinStars;
    state.nativeIOSDialog = games.rtgIOSNative;
    state.iOSNewVerReset = games.rtgIOSNewVerReset;
    ui::SetText(Object(), "Overlay/Rating/TopText", games.rtgTitleText);
    ui::SetText(Object(), "Overlay/Rating/Button_Accept/Label", games.rtgButtonText);
}

RecGamesPanel::MainPanel RecGamesPanel::DecidePanel() {
    RecInfoHolderScript& holder = RecInfoHolderScript::Instance();
    RatingState& state = holder.State();
    if (!state.StarsDue(RecInfoHolderScript::SecondsThisRun()))
        return MainPanel::Recommendations;
    // Deciding has a side effect: the first time in a run that the stars are due, the run is
    // counted as ignored. The flag keeps further panels from counting it again.
    if (!holder.ignoreCounted) {
        holder.ignoreCounted = true;
        ++state.ignoredRates;
    }
    // The counter has already risen here. Starting from 0 with a limit of 2, the first and second
    // counted runs offer the stars and the third does not, unless they are forced. After a vote
    // the rating panel stays, so the thanks can be seen.
    const bool offer = state.rtgForce || state.hasRatedThisLaunch ||
                       state.ignoredRates <= state.maxIgnoreRatesValue;
    return offer ? MainPanel::Rating : MainPanel::Recommendations;
}

void RecGamesPanel::ShowStars() {
    const RatingState& state = RecInfoHolderScript::Instance().State();
    for (int i = 1; i <= kStars; ++i) {
        // Needs games_ to be set, as it is when ShowRecommendations calls this.
        ui::SetSprite(Object(), StarPath(i), games_->starEmpty);
        ui::SetSprite(Object(), StarPath(i) + "/Full", games_->starFull);
        ui::SetActive(Object(), StarPath(i) + "/Full", false);
    }
    ui::SetInteractable(Object(), "Overlay/Rating/Button_Accept", false);
    if (state.hasRatedThisLaunch)
        ShowVoted();
}

void RecGamesPanel::OnRateStarClick(int starNr) {
    engine::Log::Info("OnRateStarClick called with starNr = " + std::to_string(starNr));
    // A tap on star 3 fills 1 to 3 and empties 4 and 5, so the choice can go down as well as up
    // until it is accepted.
    for (int i = 1; i <= kStars; ++i)
        ui::SetActive(Object(), StarPath(i) + "/Full", i <= starNr);
    ui::SetInteractable(Object(), "Overlay/Rating/Button_Accept", true);
    stars_ = starNr;
}

void RecGamesPanel::OnRateAcceptClick() {
    if (!games_ || stars_ < 1)
        return;
    engine::Log::Info("OnRateAcceptClick called");
    RecInfoHolderScript& holder = RecInfoHolderScript::Instance();
    RatingState& state = holder.State();
    // The vote is recorded and saved before any listener or follow-up runs, so leaving for the
    // store or the mail does not come ahead of saving.
    state.MarkRated(stars_);
    holder.Save();
    ShowVoted();
    ui::SetActive(Object(), "Button_Open/Badge", false);
    OnRated.Raise(stars_);
    const RecommendedGames& g = *games_;
    // The threshold itself counts as high: with 4 set, 3 stars lead to the feedback question and 4
    // to the store question.
    if (stars_ < state.rtgHighScoreStars) {
        EventLowRating.Raise(g.feedbackTitleText, g.feedbackYesText, g.feedbackNoText);
        if (AdditionalEventLowRating)
            AdditionalEventLowRating(g.feedbackTitleText, g.feedbackYesText, g.feedbackNoText);
        return;
    }
    EventHighRating.Raise(g.rateTitleText, g.rateYesText, g.rateNoText, g.rtgUrl);
    // Start sets this handler, so the direct way to the store is taken only if it has been cleared
    // and no listener of EventHighRating is there to act instead.
    if (AdditionalEventHighRating)
        AdditionalEventHighRating(g.rateTitleText, g.rateYesText, g.rateNoText, g.rtgUrl);
    else if (EventHighRating.ListenerCount() == 0)
        OpenStorePage(g.rtgUrl);
}

void RecGamesPanel::ShowVoted() {
    // The stars come from the shared state and not from stars_, which is still 0 in a panel
    // created after the vote.
    const RatingState& state = RecInfoHolderScript::Instance().State();
    for (int i = 1; i <= kStars; ++i) {
        ui::SetInteractable(Object(), StarPath(i), false);
        ui::SetActive(Object(), StarPath(i) + "/Full", i <= state.lastlyRatedStars);
    }
    ui::SetActive(Object(), "Overlay/Rating/Button_Accept", false);
    if (games_)
        ui::SetText(Object(), "Overlay/Rating/TopText", games_->rtgThankYouText);
}

void RecGamesPanel::AskQuestion(const std::string& title, const std::string& yes,
                                const std::string& no, std::function<void()> onYes) {
    // Only one action is held, so a new question replaces an unanswered one together with its
    // action.
    onYes_ = std::move(onYes);
    ui::SetActive(Object(), "Overlay/Question", true);
    ui::SetText(Object(), "Overlay/Question/Text", title);
    ui::SetText(Object(), "Overlay/Question/Button_Yes/Label", yes);
    ui::SetText(Object(), "Overlay/Question/Button_No/Label", no);
}

}  // namespace promo
