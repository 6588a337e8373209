/*
 * Builds the online services on top of one server address and connects them to the game. The
 * constructor creates them in order of dependence, since later ones take references to earlier
 * ones, and the destructor takes them down with the users first. The database waits for two
 * events, the login and the SDK. Plug then hands the finished services to a scene object and the
 * session. Connected() guards the backend parts after construction.
 */
#include "app/BackendServices.h"

#include "app/ServiceAdapters.h"
#include "backend/AccountDialogs.h"
#include "backend/AccountService.h"
#include "backend/DevProviderBrowser.h"
#include "backend/EngineDevice.h"
#include "backend/FrameTimersDriver.h"
#include "backend/HttpPlayFabApi.h"
#include "backend/OidcSignInPlatforms.h"
#include "backend/PlayFabService.h"
#include "engine/Log.h"
#include "engine/net/Net.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/SceneObject.h"
#include "online/CasualNetService.h"
#include "online/OnlineMatchLink.h"
#include "online/PlayNetService.h"
#include "platform/SDKManager.h"
#include "progression/FirebaseConnector.h"
#include "progression/HttpFirebaseDatabase.h"
#include "rules/Checkers.h"
#include "session/SessionServices.h"
#include "social/FriendService.h"
#include "ui/account/PopupAccountDialogs.h"
#include "ui/screens/ScreenParts.h"

namespace app {

BackendServices::BackendServices(const Options& options) : platform_(options) {
    // A server given in the options wins, and the embedded one is started only without it. If
    // neither yields an address, the constructor returns with everything below unbuilt.
    if (options.server) {
        serverUrl_ = *options.server;
        engine::Log::Info("Backend server " + serverUrl_);
    } else if (auto url = embedded_.Start(options.dataDir, options.assetsDir,
                                          options.devSignIn.has_value())) {
        serverUrl_ = *url;
    } else {
        return;
    }
    engine::Net::Get().SetHealthAddress(serverUrl_ + "/health");

    // Created early because the PlayFab service and the progression services both use this clock.
    timers_ = std::make_unique<backend::FrameTimers>();
    backend::PlayFabSettings settings;
    settings.ServerUrl = serverUrl_;
    api_ = std::make_unique<backend::HttpPlayFabApi>(
        settings, backend::SendThrough(engine::HttpClient::Shared()));
    device_ = std::make_unique<backend::EngineDevice>();
    dialogs_ = std::make_unique<ui::PopupAccountDialogs>();
    // The account service is built from the installed PlayFab instance, and the net service
    // further down from both, so this order of installing must stay.
    backend::PlayFabService::Install(std::make_unique<backend::PlayFabService>(*api_, *timers_));
    backend::AccountService::Install(std::make_unique<backend::AccountService>(
        backend::PlayFabService::Instance(), *device_, *dialogs_));
    // Needs the account service installed, because it registers the sign-in platforms there.
    StartSignIn(options);
    online::PlayNetService::Install(std::make_unique<online::PlayNetService>(
        backend::PlayFabService::Instance(), backend::AccountService::Instance()));
    matchLink_ = std::make_unique<online::OnlineMatchLink>(online::PlayNetService::Instance());
    // The rules get a plain pointer while matchLink_ keeps ownership, so the destructor has to
    // clear it before the link goes.
    rules::Checkers::SetMatchLink(matchLink_.get());
    // Login and SDK start can come in either order. Both handlers call StartDatabase, and the one
    // that comes second gets past its checks.
    databaseAfterLogin_ = backend::AccountService::Instance().OnLogin.Subscribe([this](bool ok) {
        if (ok)
            StartDatabase();
    });
    databaseSdkReady_ = platform::SDKManager::OnFirebaseInit.Subscribe([this] {
        databaseSdkIsReady_ = true;
        StartDatabase();
    });
    // After the database: the services hear of a login once it is ready.
    progression_ = std::make_unique<ProgressionServices>(
        backend::AccountService::Instance(),
        [timers = timers_.get()](double seconds, std::function<void()> work) {
            timers->After(seconds, std::move(work));
        });
    // Takes the scores from the progression services, so those must exist first and outlive it.
    friends_ = std::make_unique<FriendServices>(backend::PlayFabService::Instance(),
                                                backend::AccountService::Instance(),
                                                progression_->Scores());
}

void BackendServices::StartDatabase() {
    auto& connector = progression::FirebaseConnector::Instance();
    // The last condition makes repeated calls harmless: a second login finds the connector set up
    // and leaves it as it is.
    if (!databaseSdkIsReady_ || !backend::AccountService::Instance().IsLoggedIn() ||
        connector.IsInited())
        return;
    // The session ticket is passed as a function, so it is read from the client when asked for and
    // not fixed here. That function holds a plain pointer to the client, which must outlive the
    // database.
    connector.Init(std::make_unique<progression::HttpFirebaseDatabase>(
        progression::DatabaseSettings{serverUrl_},
        [api = api_.get()] { return api->GetAuthenticationContext().SessionTicket; },
        progression::DatabaseTransport::Through(engine::HttpClient::Shared())));
}

// Google and Facebook through the providers the server announces, in the system browser.
void BackendServices::StartSignIn(const Options& options) {
    // With the dev option set, its own browser step takes the place of the system browser.
    backend::OidcClient::BrowserStep browser =
        options.devSignIn
            ? backend::DevProviderBrowser(*options.devSignIn)
            : [](const std::string& url) { return engine::PlatformServices::Get().OpenUrl(url); };
    signIn_ = std::make_unique<backend::OidcSignInPlatforms>(
        serverUrl_, engine::HttpClient::Shared(), std::move(browser));
    signIn_->Load();
    auto& account = backend::AccountService::Instance();
    // These pointers lead into signIn_, so the account service has to be removed before signIn_ is
    // reset.
    account.SetSignInPlatforms(&signIn_->Google(), &signIn_->Facebook());
    account.SetAnalyticsReporter([](const std::string& name) {
        // Looked up at the time of each report, since the session services may not exist yet.
        // Without them the event is dropped.
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogProfileEvent(name, "");
    });
}

BackendServices::~BackendServices() {
    if (Connected()) {
        // The services refer to the client and the clock below; they go first.
        rules::Checkers::SetMatchLink(nullptr);
        online::PlayNetService::Install(nullptr);
        // Both handlers capture this object, so they are detached before the parts that
        // StartDatabase uses are gone.
        databaseAfterLogin_.Reset();
        databaseSdkReady_.Reset();
        friends_.reset();
        progression_.reset();
        // Drops the database while the client that its ticket function points to is still alive.
        // The client and the timers are members and go only after this body has run.
        progression::FirebaseConnector::Instance().Init(nullptr);
        backend::AccountService::Install(nullptr);
        signIn_.reset();
        backend::PlayFabService::Install(nullptr);
        engine::Net::Get().SetHealthAddress({});
    }
    // Stopped after the services that talk to it, and outside the check so that it runs without a
    // connection too.
    embedded_.Stop();
}

bool BackendServices::OnlineBusy() const {
    // Without a connection there may be no net service instance to ask, so this has to come first.
    if (!Connected())
        return false;
    const online::PlayNetService& net = online::PlayNetService::Instance();
    // The friend list's presence and invitations age on the server's clock too; without any
    // entry nothing ages.
    const bool friends = social::FriendService::HasInstance() &&
                         social::FriendService::Instance().IsUpdating() &&
                         social::FriendService::Instance().HasEntries();
    return net.HasActiveRequest() || net.IsMatchActive() || friends;
}

void BackendServices::Plug(engine::SceneObject& object, session::SessionServices& services) {
    // Stays an empty function when there is no client, so whoever receives it can tell that no
    // ticket is to be had.
    std::function<std::string()> ticket;
    if (api_)
        ticket = [api = api_.get()] { return api->GetAuthenticationContext().SessionTicket; };
    // Plugged before the connection check, so the platform services are there in an offline game
    // as well.
    platform_.Plug(object, services, serverUrl_, std::move(ticket));
    if (!Connected())
        return;
    object.AddComponent<backend::FrameTimersDriver>(*timers_);
    services.account = std::make_unique<SessionAccount>(backend::AccountService::Instance());
    progression_->Plug(object, services);
    friends_->Plug(services);
    online::PlayNetService& net = online::PlayNetService::Instance();
    // The match service is built from this component, so the component is added to the object
    // first.
    auto& exchange = object.AddComponent<online::CasualNetService>(net);
    services.match = std::make_unique<SessionMatch>(net, exchange);
}

}  // namespace app
