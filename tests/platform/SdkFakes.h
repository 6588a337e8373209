/*
 * Replaces the SDKs with fakes that write down what they are asked, so tests can look at it
 * without an outside service. RecordingSdks puts them together for an SDKManager; the caller owns
 * the Sent and the FakeDialog and must keep both alive as long as the SDKs use them.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/SDKManager.h"
#include "platform/StandInSdks.h"

namespace platform::test {

// What reached the two analytics services.
struct Sent {
    // Parameters stay JSON here and are text pairs in the other list, as each interface takes
    // them. Both lists keep the order of the calls.
    std::vector<std::pair<std::string, nlohmann::json>> firebase;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> appsFlyer;
};

class RecordingAnalytics final : public FirebaseAnalytics {
  public:
    explicit RecordingAnalytics(Sent& sent) : sent_(sent) {}
    void LogEvent(const std::string& name, const nlohmann::json& parameters) override {
        sent_.firebase.emplace_back(name, parameters);
    }

  private:
    Sent& sent_;
};

class RecordingAppsFlyer final : public AppsFlyer {
  public:
    explicit RecordingAppsFlyer(Sent& sent) : sent_(sent) {}
    void InitSDK(const std::string&, const std::string&) override {}
    void StartSDK() override {}
    void SendEvent(const std::string& name,
                   const std::map<std::string, std::string>& values) override {
        sent_.appsFlyer.emplace_back(name, values);
    }

  private:
    Sent& sent_;
};

// The consent dialog: remembers the question until the test answers it.
struct FakeDialog {
    int shown = 0;
    std::function<void(bool)> answer;
    ConsentPrompt Prompt() {
        // Captures this, so the FakeDialog must not move or end while the prompt is in use. A
        // second question replaces the first callback, and shown counts both.
        return [this](std::function<void(bool)> answered) {
            ++shown;
            answer = std::move(answered);
        };
    }
};

// The stand-ins, with the analytics recorded and the dialog faked.
inline Sdks RecordingSdks(Sent& sent, FakeDialog& dialog, bool askAtStart = true) {
    Sdks sdks;
    sdks.firebase = std::make_unique<StandInFirebaseApp>();
    sdks.analytics = std::make_unique<RecordingAnalytics>(sent);
    sdks.appsFlyer = std::make_unique<RecordingAppsFlyer>(sent);
    sdks.facebook = std::make_unique<StandInFacebookApp>();
    sdks.playGames = std::make_unique<StandInPlayGames>([] { return true; });
    // ConsentChoice is read now, so a stored answer has to be in the preferences before this
    // function runs.
    sdks.aatKit =
        std::make_unique<StandInAATKit>(dialog.Prompt(), SDKManager::ConsentChoice(), askAtStart);
    return sdks;
}

}  // namespace platform::test
