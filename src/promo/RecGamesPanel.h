#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "promo/RecommendedGames.h"

namespace promo {

class RecGamesDownloader;

// The recommended-games panel of the main menu: a button opens it over the menu, where it shows
// the three apps or, when due, the rating prompt. The first panel of a run counts the launch
// and brings the configuration up to the server's first; its content shows once that is done.
class RecGamesPanel : public engine::Component {
  public:
    enum class MainPanel { Recommendations = 0, Rating = 1 };
    using TextsHandler = std::function<void(const std::string& title, const std::string& yes,
                                            const std::string& no)>;
    using TextsUrlHandler = std::function<void(const std::string& title, const std::string& yes,
                                               const std::string& no, const std::string& url)>;

    // Raised after a rating below / at or above the threshold, with the question's texts.
    engine::Event<const std::string&, const std::string&, const std::string&> EventLowRating;
    engine::Event<const std::string&, const std::string&, const std::string&, const std::string&>
        EventHighRating;
    // What the scene does after a rating; the panel asks its own question unless replaced.
    TextsHandler AdditionalEventLowRating;
    TextsUrlHandler AdditionalEventHighRating;
    // Any panel's accepted rating, with its stars: the hook for analytics.
    static inline engine::Event<int> OnRated;

    RecGamesPanel();
    ~RecGamesPanel() override;

    void Start() override;
    void OnDestroy() override;

    void Open(bool shown);
    void OnRateStarClick(int starNr);
    void OnRateAcceptClick();

    const std::optional<RecommendedGames>& Shown() const { return games_; }
    MainPanel Panel() const { return panel_; }

  private:
    void Connect();
    void ShowRecommendations();
    void CopyRatingSettings(const RecommendedGames& games);
    MainPanel DecidePanel();
    void ShowStars();
    void ShowVoted();
    void AskQuestion(const std::string& title, const std::string& yes, const std::string& no,
                     std::function<void()> onYes);

    std::unique_ptr<RecGamesDownloader> downloader_;
    std::optional<RecommendedGames> games_;
    MainPanel panel_ = MainPanel::Recommendations;
    int stars_ = 0;
    std::function<void()> onYes_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace promo
