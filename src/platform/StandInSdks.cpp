/*
 * Answers the SDK calls inside the process: events are passed to the uploader, and the Facebook
 * and sign-in callbacks run before their calls return. Consent is the one answer that may wait.
 * Init keeps the listener for a later dialog, and an answer is stored before the listener hears of
 * it.
 */
#include "platform/StandInSdks.h"

#include "platform/AnalyticsUploader.h"

namespace platform {

void UploadedAnalytics::LogEvent(const std::string& name, const nlohmann::json& parameters) {
    uploader_.Record(name, parameters);
}

void StandInFacebookApp::Init(std::function<void(bool ok)> done) {
    initialized_ = true;
    if (done)
        done(true);
}

void StandInPlayGames::Authenticate(std::function<void(bool signedIn)> done) {
    if (done)
        done(signedIn_ && signedIn_());
}

StandInAATKit::StandInAATKit(ConsentPrompt prompt, std::optional<bool> stored, bool askAtStart)
    : prompt_(std::move(prompt)), obtained_(stored), askAtStart_(askAtStart) {}

void StandInAATKit::Init(const std::string&, const AATKitConfiguration&, AATKitListener& listener) {
    listener_ = &listener;
    if (obtained_)
        listener.OnManagedConsentCompletion();
    else if (askAtStart_)
        listener.OnManagedConsentNeedsUserInterface();
}

void StandInAATKit::ShowConsentDialogIfNeeded() {
    if (listener_ && !obtained_)
        Ask(*listener_);
}

void StandInAATKit::EditConsent(AATKitListener& listener) {
    Ask(listener);
}

void StandInAATKit::Ask(AATKitListener& listener) {
    if (!prompt_)
        return;
    // The callback holds this object and the listener by address, so both must outlive a prompt
    // that is still open.
    prompt_([this, &listener](bool agreed) {
        obtained_ = agreed;
        listener.OnManagedConsentCompletion();
    });
}

}  // namespace platform
