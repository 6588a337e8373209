#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/ProfanityFilter.h"
#include "http/Authenticator.h"
#include "http/Message.h"
#include "http/RateLimiter.h"
#include "http/RequestReplay.h"
#include "http/Security.h"
#include "http/WorkGate.h"
#include "match/Matches.h"
#include "match/Matchmaker.h"
#include "oidc/SignInProviders.h"
#include "social/Friends.h"
#include "store/Store.h"
#include "title/CloudScript.h"
#include "title/Params.h"

namespace server::title {

struct TitleSettings {
    std::string titleId;  // empty: any title id is accepted
    http::HashStrength hashStrength = http::HashStrength::Interactive;
    std::filesystem::path dataDir;  // where the mail outbox lives
    double passwordCallsPerSecond = 5;
    engine::ProfanityFilter profanity;  // words no display name may hold
    // Password hashes running at once (each takes a core and 64 MiB), and waiting behind them.
    std::size_t concurrentHashes = 4;
    std::size_t queuedHashes = 32;
    double accountsPerHour = 20;  // new accounts per address (a burst of as many); 0: no limit
};

// What the operations work with.
struct TitleServices {
    store::Store& store;
    http::Authenticator& auth;
    CloudScript& scripts;
    match::Matchmaker& matchmaker;
    match::Matches& matches;
    social::Friends& friends;
    oidc::SignInProviders* signIn = nullptr;  // none: Google and Facebook sign-in are off
    http::RequestReplay* replays = nullptr;   // none: client request ids are not honoured
};

// What an operation gets: its members, and the caller when the operation needs a login.
struct Call {
    Params params;
    std::optional<store::Session> session;
    std::string remote;  // the caller's address

    const store::Session& Caller() const { return *session; }
};

// Throws NotAuthorized unless the entity key {"Id", "Type"} is the caller's own.
void CheckOwnEntity(const nlohmann::json& entity, const store::Session& caller);

// The title API: "/Client/", "/Match/", "/Object/" and "/CloudScript/" operations, each a POST
// with a JSON object, answered with the success or error envelope.
class TitleApi : public http::Handler {
  public:
    TitleApi(TitleServices services, TitleSettings settings);

    http::Response Handle(const http::Request& request) override;
    bool Blocking(const http::Request& request) const override;

  private:
    using Operation = nlohmann::json (TitleApi::*)(Call&);
    // An operation that writes its reply's data as JSON text itself.
    using TextOperation = std::string (TitleApi::*)(Call&);
    enum Flags { Open = 0, NeedsLogin = 1, Blocks = 2, PasswordWork = 4, Lookup = 8 };
    void Add(const std::string& path, int flags, Operation op);
    void AddUnavailable(const std::string& path, int flags);
    void AddText(const std::string& path, int flags, TextOperation op);

    void AddAccountOperations();
    void AddObjectOperations();
    void AddMatchOperations();
    void AddThirdPartyOperations();

    // One member per operation.
    nlohmann::json LoginWithAndroidDeviceID(Call& call);
    nlohmann::json LoginWithEmailAddress(Call& call);
    nlohmann::json LoginWithPlayFab(Call& call);
    nlohmann::json LinkAndroidDeviceID(Call& call);
    nlohmann::json UnlinkAndroidDeviceID(Call& call);
    nlohmann::json AddUsernamePassword(Call& call);
    nlohmann::json SendAccountRecoveryEmail(Call& call);
    nlohmann::json ResetPassword(Call& call);
    nlohmann::json Logout(Call& call);
    nlohmann::json UpdateUserTitleDisplayName(Call& call);
    std::string GetAccountInfo(Call& call);
    nlohmann::json GetPlayerProfile(Call& call);
    std::string GetObjects(Call& call);
    nlohmann::json SetObjects(Call& call);
    nlohmann::json ExecuteFunction(Call& call);
    nlohmann::json CreateMatchmakingTicket(Call& call);
    nlohmann::json GetMatchmakingTicket(Call& call);
    nlohmann::json CancelMatchmakingTicket(Call& call);
    nlohmann::json GetSharedGroupData(Call& call);
    std::string GetFriendsList(Call& call);

    nlohmann::json LoginWithGoogleAccount(Call& call);
    nlohmann::json LoginWithFacebook(Call& call);
    nlohmann::json LinkGoogleAccount(Call& call);
    nlohmann::json LinkFacebookAccount(Call& call);
    nlohmann::json UnlinkGoogleAccount(Call& call);
    nlohmann::json UnlinkFacebookAccount(Call& call);

    // Google and Facebook: the identity of a verified ID token.
    store::Identity VerifiedIdentity(const Call& call, oidc::ProviderKind kind,
                                     const std::string& tokenMember);
    nlohmann::json LoginWithIdentity(Call& call, oidc::ProviderKind kind,
                                     const std::string& tokenMember);
    nlohmann::json LinkIdentity(Call& call, oidc::ProviderKind kind,
                                const std::string& tokenMember);
    nlohmann::json UnlinkIdentity(Call& call, oidc::ProviderKind kind);

    // Logins.
    nlohmann::json LoginReply(store::Account account, bool created);
    void CheckTitleId(const Params& p) const;
    static bool OwnAccountOnly(const Call& call);
    nlohmann::json LoginWithDevice(Call& call);
    nlohmann::json LoginWithPassword(Call& call, store::AccountKey key, const std::string& member,
                                     ErrorCode wrongPassword);
    store::Account Own(const Call& call);
    static std::optional<store::Account> OwnOnly(const Call& call,
                                                 std::optional<store::Account> account);
    http::WorkGate::Pass HashTurn();
    bool RightPassword(const Call& call, const store::Account& account,
                       const std::string& password);

    // As JSON text: account info is read often.
    std::string AccountInfo(const store::Account& a, bool own) const;
    nlohmann::json Profile(const store::Account& a) const;

    void WriteOutbox(const nlohmann::json& mail);

    struct Entry {
        int flags;
        Operation op;
        TextOperation text = nullptr;
    };
    http::Response Run(const Entry& entry, Call& call, const http::Request& request);

    std::map<std::string, Entry> operations_;
    store::Store& store_;
    http::Authenticator& auth_;
    CloudScript& scripts_;
    match::Matchmaker& matchmaker_;
    match::Matches& matches_;
    social::Friends& friends_;
    oidc::SignInProviders* signIn_;
    http::RequestReplay* replays_;
    TitleSettings settings_;
    http::RateLimiter passwordCalls_;
    http::WorkGate hashes_;
    http::RateLimiter failedByAccount_;
    http::RateLimiter failedByAddress_;
    http::RateLimiter creations_;  // new accounts per address
    http::RateLimiter lookups_;    // other players' accounts looked up, per address
    std::mutex outboxMutex_;
};

}  // namespace server::title
