/*
 * Turns a POST with a JSON object into one call of a member function, and that function's result
 * or exception into a response envelope. The constructor fills a table from path to flags and
 * operation; Handle looks the path up, checks the body, the session and the rates the flags ask
 * for, and passes a Call on to Run, directly or through the replay store. Operations read their
 * members from Call::params, work on the store and throw TitleError to refuse. The rate limiters,
 * the hash gate and the outbox mutex are shared by all calls. Logins of all kinds here end in
 * LoginReply, which opens the session that later calls are checked against.
 */
#include "title/TitleApi.h"
#include "engine/JsonDepth.h"

#include <algorithm>
#include <fstream>

#include "engine/Log.h"
#include "store/PrivateFiles.h"
#include "title/JsonText.h"

namespace server::title {

using nlohmann::json;

namespace {

// Ten wrong passwords in a row lock an account's password logins; one more try is earned per
// minute. An address gets three times the tries at ten times the pace.
constexpr double kFailedLoginsPerSecond = 1.0 / 60;
constexpr double kFailedLoginBurst = 10;
// Every new account brings a fresh per-session rate, so look-ups are limited per address too.
constexpr double kLookupsPerSecond = 10;

}  // namespace

// A key without a Type counts as a title_player_account, so {"Id": X} alone passes when X is the
// caller's entityId. The id compared is the entity id, not the playFabId.
void CheckOwnEntity(const json& entity, const store::Session& caller) {
    Params key(entity);
    auto id = key.String("Id", 1, 64);
    auto type = key.OptionalString("Type", 64).value_or("title_player_account");
    if (type != "title_player_account" || id != caller.entityId)
        throw TitleError(ErrorCode::NotAuthorized, "Only the own entity can be used");
}

// The limiters read settings_, not the parameter, which has been moved from by then; this works
// because settings_ is declared before them in the class. With the default of 20 accounts per
// hour, an address may create 20 at once and then earns one more each 180 seconds. Wrong passwords
// from one address have a burst of 30 and earn one try back each 6 seconds.
TitleApi::TitleApi(TitleServices services, TitleSettings settings)
    : store_(services.store),
      auth_(services.auth),
      scripts_(services.scripts),
      matchmaker_(services.matchmaker),
      matches_(services.matches),
      friends_(services.friends),
      signIn_(services.signIn),
      replays_(services.replays),
      settings_(std::move(settings)),
      passwordCalls_(settings_.passwordCallsPerSecond, settings_.passwordCallsPerSecond * 4),
      hashes_(settings_.concurrentHashes, settings_.queuedHashes, std::chrono::seconds(3)),
      failedByAccount_(kFailedLoginsPerSecond, kFailedLoginBurst),
      failedByAddress_(kFailedLoginsPerSecond * 10, kFailedLoginBurst * 3),
      creations_(settings_.accountsPerHour / 3600, settings_.accountsPerHour),
      lookups_(kLookupsPerSecond, kLookupsPerSecond * 4) {
    AddAccountOperations();
    AddObjectOperations();
    AddMatchOperations();
    AddThirdPartyOperations();
    // Both paths reach the same function and carry the same flags, so a client may use either.
    Add("/CloudScript/ExecuteFunction", NeedsLogin | Blocks, &TitleApi::ExecuteFunction);
    Add("/Client/ExecuteCloudScript", NeedsLogin | Blocks, &TitleApi::ExecuteFunction);
}

void TitleApi::Add(const std::string& path, int flags, Operation op) {
    // Assignment through the map's index replaces an earlier entry: registering a path twice
    // leaves the later one in force.
    operations_[path] = Entry{flags, op};
}

// Named so the client gets a clear "not available yet", not "unknown operation".
void TitleApi::AddUnavailable(const std::string& path, int flags) {
    // With both op and text null, Run answers NotImplemented. The flags still count before that,
    // so a NeedsLogin path asks for a session first.
    operations_[path] = Entry{flags, nullptr};
}

void TitleApi::AddText(const std::string& path, int flags, TextOperation op) {
    // Op stays null here, which is why Run has to test text before it tests op.
    operations_[path] = Entry{flags, nullptr, op};
}

// Runs a registered function on the calling thread and wraps its result. An exception from the
// function is not caught here but goes up to Run, so a failed function gets an error envelope and
// no FunctionResult.
json TitleApi::ExecuteFunction(Call& call) {
    auto name = call.params.String("FunctionName", 1, 128);
    const CloudScript::Function* function = nullptr;
    // Unknown and Unavailable both throw, so past the switch function has been set by Find and may
    // be called.
    switch (scripts_.Find(name, function)) {
        case CloudScript::Lookup::Unknown:
            throw BadParam("FunctionName", "names no function");
        case CloudScript::Lookup::Unavailable:
            throw TitleError(ErrorCode::NotImplemented,
                             "The function " + name + " is not available yet");
        case CloudScript::Lookup::Found:
            break;
    }
    // The value is read and dropped; nothing below depends on it.
    call.params.Bool("GeneratePlayStreamEvent", false);
    auto parameter = call.params.Find("FunctionParameter");
    // A steady clock, because a change of the system time during the run could otherwise give a
    // negative duration.
    auto start = std::chrono::steady_clock::now();
    // A call without FunctionParameter hands the function a JSON null, not an empty object.
    json result = (*function)({call.Caller(), store_}, parameter ? *parameter : json());
    // The cast cuts off fractions: a run of 2.9 ms is reported as 2.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    return json{
        {"FunctionName", name}, {"FunctionResult", result}, {"ExecutionTimeMilliseconds", ms}};
}

// Tells from the path's flags alone whether the call may block; nothing of the body or session is
// looked at. An unknown path gives false, as Handle refuses it without running an operation.
bool TitleApi::Blocking(const http::Request& request) const {
    auto it = operations_.find(request.path);
    return it != operations_.end() && (it->second.flags & Blocks);
}

// The checks run from cheap to dear: path, method and content type before the body is parsed, and
// the session and rates before the operation. Up to the call of Run, refusals are returned, not
// thrown, since the handlers that turn exceptions into envelopes are in Run.
http::Response TitleApi::Handle(const http::Request& request) {
    auto it = operations_.find(request.path);
    if (it == operations_.end())
        return ErrorResponse(ErrorCode::InvalidRequest, "Unknown operation " + request.path);
    if (request.method != "POST")
        return ErrorResponse(ErrorCode::InvalidRequest, "Operations are called with POST", nullptr,
                             405);
    // A missing header is accepted. The test is for a prefix, so "application/json; charset=utf-8"
    // passes too.
    const auto& type = request.Header("content-type");
    if (!type.empty() && type.rfind("application/json", 0) != 0)
        return ErrorResponse(ErrorCode::InvalidContentType, "The body must be application/json");

    json body = json::object();
    // Most reads send an empty object: it needs no parser.
    if (!request.body.empty() && request.body != "{}") {
        body = engine::ParseJsonBounded(request.body);
        // A parse failure shows as a discarded value, which has to be tested before the value is
        // used.
        if (body.is_discarded())
            return ErrorResponse(ErrorCode::InvalidParams, "The body is not valid JSON");
        // A body such as [1] or "x" is valid JSON but has no members to read, so it is refused
        // here.
        if (!body.is_object())
            return ErrorResponse(ErrorCode::InvalidParams, "The body must be a JSON object");
    }

    auto& entry = it->second;
    // The session starts empty and is filled only under NeedsLogin. Caller() dereferences it
    // unchecked, so an operation registered without that flag must not use Caller().
    Call call{Params(body), std::nullopt, request.remote};
    if (entry.flags & NeedsLogin) {
        // The entity token is for the entity operations alone.
        call.session = auth_.Check(request, request.path.rfind("/Object/", 0) == 0);
        if (!call.session)
            return ErrorResponse(ErrorCode::NotAuthenticated,
                                 "This call needs the X-Authorization header of a login");
        // This rate belongs to the session, so it can only be applied once the session is known;
        // the two limits below go by address.
        if (!auth_.AllowCall(*call.session))
            return ErrorResponse(ErrorCode::APIClientRequestRateLimitExceeded,
                                 "Too many calls; try again later");
    }
    // With the default setting an address gets 5 such calls per second and a burst of 20. Right
    // and wrong passwords count alike here; RightPassword counts the wrong ones separately.
    if ((entry.flags & PasswordWork) && !passwordCalls_.Allow(request.remote))
        return ErrorResponse(ErrorCode::APIClientRequestRateLimitExceeded,
                             "Too many attempts; try again later");
    // The order of the conditions matters: OwnAccountOnly stands before Allow, so reading the own
    // account uses up no look-up. It also calls Caller(), so Lookup may only be set together with
    // NeedsLogin. An address has 10 look-ups per second and a burst of 40.
    if ((entry.flags & Lookup) && !OwnAccountOnly(call) && !lookups_.Allow(request.remote))
        return ErrorResponse(ErrorCode::APIClientRequestRateLimitExceeded,
                             "Too many look-ups; try again later");
    // Logged-in writes: a retry under the client's request id gets the first answer.
    if (replays_ && (entry.flags & NeedsLogin) && (entry.flags & Blocks))
        return replays_->Run(
            call.Caller().playFabId, request, [&] { return Run(entry, call, request); },
            [](unsigned status, const std::string& message) {
                // The replay store reports its own refusals as a status and a message; they get
                // the same envelope as other errors. Status 409 becomes RequestAlreadyApplied,
                // anything else InvalidParams.
                return ErrorResponse(
                    status == 409 ? ErrorCode::RequestAlreadyApplied : ErrorCode::InvalidParams,
                    message);
            });
    // Reads, calls that need no login, and all calls when there is no replay store run directly.
    return Run(entry, call, request);
}

// Calls the operation and turns what it throws into an error response. Because failures come back
// as a response too, the replay store is handed a finished answer in both cases. json::exception
// is itself a std::exception, so its handler has to stand before the general one.
http::Response TitleApi::Run(const Entry& entry, Call& call, const http::Request& request) {
    try {
        // A text operation has written its data as JSON already, so it goes into the envelope
        // without building a json value.
        if (entry.text)
            return SuccessResponseText((this->*entry.text)(call));
        // The message uses the last part of the path: "/Client/Foo" gives "Foo is not available
        // yet".
        if (!entry.op)
            throw TitleError(
                ErrorCode::NotImplemented,
                request.path.substr(request.path.rfind('/') + 1) + " is not available yet");
        return SuccessResponse((this->*entry.op)(call));
    } catch (const TitleError& e) {
        return ErrorResponse(e.code, e.what(), e.details, e.httpStatus);
    } catch (const json::exception& e) {
        // A member of an unexpected type deep inside a value.
        return ErrorResponse(ErrorCode::InvalidParams, "Invalid input parameters");
    } catch (const std::exception& e) {
        // The exception's text goes to the log alone; the client gets a general message.
        engine::Log::Error(std::string("[Server] ") + request.path + " failed: " + e.what());
        return ErrorResponse(ErrorCode::UnknownError, "The server could not complete the call");
    }
}

// A player reading his own account looks up no one else: such calls are not paced.
bool TitleApi::OwnAccountOnly(const Call& call) {
    // The mere presence of one of these members makes the call a look-up, even when it names the
    // caller or stands beside his own PlayFabId.
    for (const auto* member : {"TitleDisplayName", "Username", "Email"})
        if (call.params.Find(member))
            return false;
    // No id at all means the caller himself, as in GetAccountInfo. The is_string test must come
    // first: get_ref throws on another type, and this runs before Run could catch it.
    const auto* id = call.params.Find("PlayFabId");
    return !id || (id->is_string() && id->get_ref<const std::string&>() == call.Caller().playFabId);
}

// A call without a TitleId passes. The login operations call this first, so a wrong title id is
// refused before any account is searched.
void TitleApi::CheckTitleId(const Params& p) const {
    auto id = p.OptionalString("TitleId", 64);
    if (id && !settings_.titleId.empty() && *id != settings_.titleId)
        throw TitleError(ErrorCode::InvalidTitleId, "Unknown title id");
    p.Find("InfoRequestParameters");  // accepted: the payload is always complete
}

// Reads the caller's account afresh, since it may have changed or gone since the login. The result
// is a copy: a later write to the store does not show in it.
store::Account TitleApi::Own(const Call& call) {
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, call.Caller().playFabId);
    if (!account)
        throw TitleError(ErrorCode::AccountNotFound, "The account no longer exists");
    return *account;
}

namespace {

// The account's Google and Facebook identities, each the last of its kind.
struct LinkedIdentities {
    // Null means that no identity of this kind was found.
    const store::Identity* google = nullptr;
    const store::Identity* facebook = nullptr;
};

// The pointers lead into the given vector, so it must outlive the result and must not grow
// meanwhile; a temporary would leave them dangling. Identities of other kinds are skipped.
LinkedIdentities Linked(const std::vector<store::Identity>& identities) {
    LinkedIdentities linked;
    for (const auto& identity : identities) {
        if (identity.kind == oidc::KindName(oidc::ProviderKind::Google))
            linked.google = &identity;
        else if (identity.kind == oidc::KindName(oidc::ProviderKind::Facebook))
            linked.facebook = &identity;
    }
    return linked;
}

// Writes the object as the value of a key the caller has just written to the same string. The
// members keep the sorted order: AndroidDevice, AndroidDeviceId, AndroidOS.
void AppendDevice(std::string& out, const store::Account& a) {
    ObjectText device(out);
    if (!a.deviceModel.empty())
        device.String("AndroidDevice", a.deviceModel);
    device.String("AndroidDeviceId", a.androidDeviceId);
    if (!a.deviceOs.empty())
        device.String("AndroidOS", a.deviceOs);
    device.Close();
}

// The keys are written in the order given, so the caller must pass the one that sorts first as
// idKey: FacebookId before FullName, GoogleId before GoogleName.
void AppendIdentity(std::string& out, const char* idKey, const char* nameKey,
                    const store::Identity& identity) {
    ObjectText text(out);
    text.String(idKey, identity.subject);
    text.String(nameKey, identity.name);
    text.Close();
}

}  // namespace

// The members in sorted order, as the general serializer writes an object.
std::string TitleApi::AccountInfo(const store::Account& a, bool own) const {
    // The nested writers append to this one string, so each inner object must be closed before
    // info writes its next member. A new member belongs at its sorted place, not at the end.
    std::string out;
    out.reserve(320);
    ObjectText info(out);
    std::vector<store::Identity> identities;
    // Another player's identities are not even read: the vector stays empty, Linked finds nothing,
    // and the two blocks for Facebook and Google are skipped. The device and the outer Created are
    // left out as well.
    if (own) {
        identities = store_.GetIdentities(a.playFabId);
        if (!a.androidDeviceId.empty())
            AppendDevice(info.Key("AndroidDeviceInfo"), a);
        info.String("Created", http::IsoTime(a.created));
    }
    // The result points into identities, which is declared in the outer scope for that reason.
    auto linked = Linked(identities);
    if (linked.facebook)
        AppendIdentity(info.Key("FacebookInfo"), "FacebookId", "FullName", *linked.facebook);
    if (linked.google)
        AppendIdentity(info.Key("GoogleInfo"), "GoogleId", "GoogleName", *linked.google);
    info.String("PlayFabId", a.playFabId);
    // The address is written for the owner alone. An account without one has no PrivateInfo member
    // rather than an empty one.
    if (own && !a.email.empty()) {
        ObjectText email(info.Key("PrivateInfo"));
        email.String("Email", a.email);
        email.Close();
    }
    ObjectText title(info.Key("TitleInfo"));
    // The creation time stands here for any reader, while the outer Created is for the owner.
    title.String("Created", http::IsoTime(a.created));
    if (!a.displayName.empty())
        title.String("DisplayName", a.displayName);
    title.Close();
    if (!a.username.empty())
        info.String("Username", a.username);
    info.Close();
    return out;
}

// Holds just the id and the display name, so GetPlayerProfile can return it for any player without
// asking whose it is.
json TitleApi::Profile(const store::Account& a) const {
    json profile = {{"PlayerId", a.playFabId}};
    if (!a.displayName.empty())
        profile["DisplayName"] = a.displayName;
    return profile;
}

// Opens a new session for an account the caller has already authenticated or created; it checks
// nothing itself. The account is taken as it was read before this login, which the last login time
// below relies on.
json TitleApi::LoginReply(store::Account account, bool created) {
    auto now = http::Now();
    auto ticket = http::NewToken();
    auto entityToken = http::NewToken();
    // The session is stored with two end times: this one, which the client is told as
    // TokenExpiration, and one at kSessionLifetime from now, which the reply leaves out.
    auto expires = now + http::Authenticator::kSessionSeconds;
    // Only hashes of the two tokens are stored. The clear values exist in this reply alone and
    // cannot be read back later.
    store_.CreateSession({http::HashToken(ticket), http::HashToken(entityToken), account.playFabId,
                          expires, now + http::Authenticator::kSessionLifetime});
    store_.SetLastLogin(account.playFabId, now);
    json entity = {{"Id", account.entityId}, {"Type", "title_player_account"}};
    // AccountInfo returns text, so it is parsed back into a value to be nested here.
    json reply = {
        {"PlayFabId", account.playFabId},
        {"SessionTicket", ticket},
        {"EntityToken",
         {{"EntityToken", entityToken},
          {"TokenExpiration", http::IsoTime(expires)},
          {"Entity", entity}}},
        {"NewlyCreated", created},
        {"InfoResultPayload",
         {{"AccountInfo", json::parse(AccountInfo(account, true))},
          {"PlayerProfile", Profile(account)}}},
    };
    // The local copy was read before SetLastLogin, so this is the time of the previous login, not
    // of this one. It is missing on a first login.
    if (account.lastLogin)
        reply["LastLoginTime"] = http::IsoTime(*account.lastLogin);
    return reply;
}

// Finds the device's account or, if CreateAccount was sent, makes one. The device id is the only
// credential, and without CreateAccount an unknown device is refused with AccountNotFound.
json TitleApi::LoginWithDevice(Call& call) {
    auto& p = call.params;
    CheckTitleId(p);
    auto device = p.String("AndroidDeviceId", 1, 128);
    auto model = p.OptionalString("AndroidDevice", 128).value_or("");
    auto os = p.OptionalString("OS", 128).value_or("");
    bool create = p.Bool("CreateAccount", false);
    // The second pass is for two first logins at once: both find nothing, one creates the account,
    // the other's CreateAccount fails, and on its second pass FindAccount returns the winner's
    // account.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (auto account = store_.FindAccount(store::AccountKey::Device, device))
            return LoginReply(*account, false);
        if (!create)
            throw TitleError(ErrorCode::AccountNotFound, "No account is linked to this device");
        // Charged on the first pass only, so losing the race does not cost an address two
        // accounts. A login to an existing account never gets this far.
        if (attempt == 0 && !creations_.Allow(call.remote))
            throw TitleError(ErrorCode::APIClientRequestRateLimitExceeded,
                             "Too many new accounts from this address; try again later");
        store::Account fresh;
        // The account id and the entity id are drawn separately, so one cannot be worked out from
        // the other. A second pass draws new ones.
        fresh.playFabId = http::NewId(8);
        fresh.entityId = http::NewId(8);
        fresh.created = http::Now();
        fresh.androidDeviceId = device;
        fresh.deviceModel = model;
        fresh.deviceOs = os;
        // Any result but Ok leads to the next pass. The store's answer decides, as the search
        // above may be out of date by now.
        if (store_.CreateAccount(fresh) == store::WriteResult::Ok) {
            engine::Log::Info("[Server] Account " + fresh.playFabId + " created for a device");
            return LoginReply(fresh, true);
        }
        // Another login of the same device won the race: use its account.
    }
    throw TitleError(ErrorCode::UnknownError, "The account could not be created");
}

// The shared path of the e-mail and user name logins. Member is both the request member to read
// and the word used in the messages; key says which column of the store it is compared with.
json TitleApi::LoginWithPassword(Call& call, store::AccountKey key, const std::string& member,
                                 ErrorCode wrongPassword) {
    auto& p = call.params;
    CheckTitleId(p);
    auto name = p.String(member, 1, 254);
    // The lower bound is 1, not the 6 for new passwords: a short one is simply wrong and counts as
    // a failed try.
    auto password = p.String("Password", 1, 100);
    auto account = store_.FindAccount(key, name);
    if (!account)
        throw TitleError(ErrorCode::AccountNotFound, "No account has this " + member);
    if (!RightPassword(call, *account, password))
        throw TitleError(wrongPassword, "The " + member + " or the password is wrong");
    return LoginReply(*account, false);
}

// A wrong password counts against the account and the address; once either has used up its
// tries, no password is checked for it until it earns more.
bool TitleApi::RightPassword(const Call& call, const store::Account& account,
                             const std::string& password) {
    // Tested before the hash, so a locked account costs no hashing. Even the right password is
    // refused while the lock lasts: after ten quick failures the account has to wait up to a
    // minute for the next try.
    if (!failedByAccount_.Available(account.playFabId) || !failedByAddress_.Available(call.remote))
        throw TitleError(ErrorCode::APIClientRequestRateLimitExceeded,
                         "Too many wrong passwords; try again later");
    bool right = false;
    {
        // The pass is held for this block only, so the place is free again before the failure is
        // counted. HashTurn may throw when the server is busy; that counts as no try.
        auto turn = HashTurn();
        right = http::VerifyPassword(account.passwordHash, password);
    }
    // Only a wrong password gets to these calls, so a player who logs in often with the right one
    // uses up nothing. Both counters are charged, whichever is nearer its limit.
    if (!right) {
        failedByAccount_.Allow(account.playFabId);
        failedByAddress_.Allow(call.remote);
    }
    return right;
}

// The caller must keep the returned pass in a variable while it hashes, since the place is held as
// long as the pass lives. By default 4 hashes run at once, about 256 MiB together, and 32 may
// wait; a call that gets no place is refused.
http::WorkGate::Pass TitleApi::HashTurn() {
    auto turn = hashes_.Enter();
    if (!turn)
        throw TitleError(ErrorCode::APIClientRequestRateLimitExceeded,
                         "The server is busy; try again in a moment");
    return turn;
}

namespace {

bool ValidEmail(const std::string& email) {
    auto at = email.find('@');
    // Refuses an address with nothing before the @, with no @, or with more than one.
    if (at == 0 || at == std::string::npos || email.find('@', at + 1) != std::string::npos)
        return false;
    // The last dot must leave at least one character on either side within the domain. In "a@.c"
    // the @ is at 1 and the dot at 2, less than 3: refused. In "a@b." nothing follows the dot:
    // refused.
    auto dot = email.rfind('.');
    if (dot == std::string::npos || dot < at + 2 || dot + 1 >= email.size())
        return false;
    return std::none_of(email.begin(), email.end(), [](char c) {
        // The cast matters where char is signed: bytes of non-ASCII letters would be negative and
        // fail the test for blanks and control characters.
        return static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '"' ||
               c == ',' || c == ';' || c == '\\';
    });
}

// An @ is not among the characters allowed, so a user name can never have the form of an e-mail
// address.
bool ValidUsername(const std::string& name) {
    return name.size() >= 3 && name.size() <= 20 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               // isalnum is undefined for negative values, hence the cast.
               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ||
                      c == '.';
           });
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Jörg" has five bytes, one of
// them a continuation byte, and gives 4. The text is not checked for being valid UTF-8.
size_t Utf8Length(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The name must not be empty, since front() and back() are undefined then; the caller's length
// check sees to that. Spaces inside the name are allowed, at its ends they are not.
bool ValidDisplayName(const std::string& name) {
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }) &&
           name.front() != ' ' && name.back() != ' ';
}

// For new passwords. It uses Find rather than String so that a missing password or one of a wrong
// length is reported as InvalidPassword. The upper limit equals the one in LoginWithPassword; a
// larger one here would let players set a password they could not log in with.
std::string Password(const Params& p) {
    auto v = p.Find("Password");
    if (!v)
        throw BadParam("Password", "is required", ErrorCode::InvalidPassword);
    if (!v->is_string())
        throw BadParam("Password", "must be a string");
    auto& text = v->get_ref<const std::string&>();
    if (text.size() < 6 || text.size() > 100)
        throw BadParam("Password", "must be 6 to 100 characters", ErrorCode::InvalidPassword);
    return text;
}

}  // namespace

void TitleApi::AddAccountOperations() {
    // Logins and password recovery carry no NeedsLogin, as the caller has no session yet; for the
    // same reason they never go through the replay store.
    Add("/Client/LoginWithAndroidDeviceID", Blocks, &TitleApi::LoginWithAndroidDeviceID);
    Add("/Client/LoginWithEmailAddress", Blocks | PasswordWork, &TitleApi::LoginWithEmailAddress);
    Add("/Client/LoginWithPlayFab", Blocks | PasswordWork, &TitleApi::LoginWithPlayFab);

    Add("/Client/LinkAndroidDeviceID", NeedsLogin | Blocks, &TitleApi::LinkAndroidDeviceID);
    Add("/Client/UnlinkAndroidDeviceID", NeedsLogin | Blocks, &TitleApi::UnlinkAndroidDeviceID);

    Add("/Client/AddUsernamePassword", NeedsLogin | Blocks | PasswordWork,
        &TitleApi::AddUsernamePassword);

    // No password is hashed here, but PasswordWork also brings the limit per address, which holds
    // down the number of mails.
    Add("/Client/SendAccountRecoveryEmail", Blocks | PasswordWork,
        &TitleApi::SendAccountRecoveryEmail);
    Add("/Client/ResetPassword", Blocks | PasswordWork, &TitleApi::ResetPassword);

    Add("/Client/UpdateUserTitleDisplayName", NeedsLogin | Blocks,
        &TitleApi::UpdateUserTitleDisplayName);

    Add("/Client/Logout", NeedsLogin | Blocks, &TitleApi::Logout);
    // Lookup paces the search for other players. Without Blocks these reads are not replayed, so a
    // retry reads afresh.
    AddText("/Client/GetAccountInfo", NeedsLogin | Lookup, &TitleApi::GetAccountInfo);
    Add("/Client/GetPlayerProfile", NeedsLogin | Lookup, &TitleApi::GetPlayerProfile);
    AddText("/Client/GetFriendsList", NeedsLogin, &TitleApi::GetFriendsList);
}

json TitleApi::LoginWithAndroidDeviceID(Call& call) {
    return LoginWithDevice(call);
}

json TitleApi::LoginWithEmailAddress(Call& call) {
    return LoginWithPassword(call, store::AccountKey::Email, "Email",
                             ErrorCode::InvalidEmailOrPassword);
}

json TitleApi::LoginWithPlayFab(Call& call) {
    return LoginWithPassword(call, store::AccountKey::Username, "Username",
                             ErrorCode::InvalidUsernameOrPassword);
}

json TitleApi::LinkAndroidDeviceID(Call& call) {
    auto& p = call.params;
    auto device = p.String("AndroidDeviceId", 1, 128);
    auto model = p.OptionalString("AndroidDevice", 128).value_or("");
    auto os = p.OptionalString("OS", 128).value_or("");
    bool force = p.Bool("ForceLink", false);
    auto own = Own(call);
    // Linking the same device again passes and hands its model and OS to the store anew. Replacing
    // a different device needs ForceLink.
    if (!force && !own.androidDeviceId.empty() && own.androidDeviceId != device)
        throw TitleError(ErrorCode::AccountAlreadyLinked,
                         "The account is linked to another device");
    // ForceLink goes on to the store, which also decides about a device that belongs to another
    // account.
    if (store_.LinkDevice(own.playFabId, device, model, os, force) == store::WriteResult::Conflict)
        throw TitleError(ErrorCode::LinkedAccountAlreadyClaimed,
                         "The device is linked to another account");
    return json::object();
}

json TitleApi::UnlinkAndroidDeviceID(Call& call) {
    auto device = call.params.OptionalString("AndroidDeviceId", 128);
    auto own = Own(call);
    // The device id is optional, but if sent it must be the linked one, so a client on an old
    // device cannot unlink the current one.
    if (own.androidDeviceId.empty() || (device && *device != own.androidDeviceId))
        throw TitleError(ErrorCode::AccountNotLinked, "This device is not linked to the account");
    store_.UnlinkDevice(own.playFabId);
    // The device was the account's only way in: no one else may still be in it.
    if (own.passwordHash.empty())
        store_.DeleteSessions(own.playFabId, call.Caller().login);
    return json::object();
}

// Adds a user name, an e-mail address and a password to an account that has no user name yet, for
// example one made by a device login. The form of all three is checked before the store is read.
json TitleApi::AddUsernamePassword(Call& call) {
    auto& p = call.params;
    auto email = p.String("Email", 1, 254);
    auto username = p.String("Username", 1, 64);
    auto password = Password(p);
    if (!ValidEmail(email))
        throw BadParam("Email", "is not an e-mail address", ErrorCode::InvalidEmailAddress);
    if (!ValidUsername(username))
        throw BadParam("Username", "must be 3 to 20 letters, digits, _ - or .",
                       ErrorCode::InvalidUsername);
    auto own = Own(call);
    if (!own.username.empty())
        throw TitleError(ErrorCode::AccountAlreadyLinked, "The account already has a user name");
    // A match on the caller's own account does not count as taken.
    auto taken = [&](store::AccountKey key, const std::string& value) {
        auto other = store_.FindAccount(key, value);
        return other && other->playFabId != own.playFabId;
    };
    auto check = [&] {
        if (taken(store::AccountKey::Username, username))
            throw TitleError(ErrorCode::UsernameNotAvailable, "The user name is taken");
        if (taken(store::AccountKey::Email, email))
            throw TitleError(ErrorCode::EmailAddressNotAvailable, "The e-mail address is taken");
    };
    // Looked up before the hash, so a taken name costs no hashing turn. It promises nothing:
    // another call may take the name until SetCredentials has written it.
    check();
    auto turn = HashTurn();
    auto hash = http::HashPassword(password, settings_.hashStrength);
    // Gives the place back before the store is written, so other logins need not wait for that.
    turn.reset();
    if (store_.SetCredentials(own.playFabId, username, email, hash) ==
        store::WriteResult::Conflict) {
        // The store does not say which value clashed, so the look-up is repeated to name it. If
        // neither is found taken any more, the line below reports the user name.
        check();  // taken meanwhile
        throw TitleError(ErrorCode::UsernameNotAvailable, "The user name is taken");
    }
    return json{{"Username", username}};
}

json TitleApi::SendAccountRecoveryEmail(Call& call) {
    CheckTitleId(call.params);
    auto email = call.params.String("Email", 1, 254);
    auto account = store_.FindAccount(store::AccountKey::Email, email);
    if (!account)
        throw TitleError(ErrorCode::AccountNotFound, "No account has this e-mail");
    auto token = http::NewToken();
    auto now = http::Now();
    // The store gets the hash, the mail the clear code. 3600 seconds is the "one hour" of the
    // mail's text; the two must change together. The code is stored before the mail is written, so
    // a mail never holds a code the store does not know.
    store_.CreateRecoveryToken(http::HashToken(token), account->playFabId, now + 3600);
    WriteOutbox({{"To", account->email},
                 {"Subject", "Your checkers account"},
                 {"Body", "Someone asked to reset the password of the checkers account " +
                              (account->username.empty() ? account->playFabId : account->username) +
                              ". Use this code within one hour to choose a new one: " + token +
                              "\nIf it was not you, ignore this mail."},
                 {"Token", token},
                 {"Created", http::IsoTime(now)}});
    // The log gets a masked address and not the code.
    engine::Log::Info("[Server] Account recovery mail for " + http::MaskEmail(account->email) +
                      " written to the outbox");
    return json::object();
}

// The code alone identifies the account; no session is needed. The password's form is checked
// before the code is consumed, so a too short password does not use it up.
json TitleApi::ResetPassword(Call& call) {
    auto token = call.params.String("Token", 1, 128);
    auto password = Password(call.params);
    // The turn comes first: a busy server must not use up the one-time code.
    auto turn = HashTurn();
    // Look-up and use are one call, so the code is spent from here on, even if a later step fails.
    // Only its hash was stored, hence the hashing of the token sent.
    auto id = store_.ConsumeRecoveryToken(http::HashToken(token), http::Now());
    if (!id)
        throw TitleError(ErrorCode::ExpiredToken, "The code is unknown or has expired");
    store_.SetPasswordHash(*id, http::HashPassword(password, settings_.hashStrength));
    // Whoever knew the old password is logged out.
    store_.DeleteSessions(*id, "");
    return json::object();
}

json TitleApi::Logout(Call& call) {
    // Goes by the session's login, not by the account as DeleteSessions does.
    store_.DeleteLogin(call.Caller().login);
    return json::object();
}

json TitleApi::UpdateUserTitleDisplayName(Call& call) {
    // Counted in characters, so a name with umlauts has the same room as one without.
    auto name = call.params.String("DisplayName", 1, 100);
    // 25 characters of four UTF-8 bytes each make 100 bytes, the limit used for reading the name
    // above.
    auto length = Utf8Length(name);
    if (length < 3 || length > 25)
        throw BadParam("DisplayName", "must be 3 to 25 characters");
    if (!ValidDisplayName(name))
        throw BadParam("DisplayName", "holds characters that are not allowed");
    if (settings_.profanity.Contains(name))
        throw TitleError(ErrorCode::ProfaneDisplayName, "The display name is not allowed");
    // There is no look-up beforehand: the store alone decides whether the name is free, so two
    // players asking at once cannot both be told yes.
    auto result = store_.SetDisplayName(call.Caller().playFabId, name);
    if (result == store::WriteResult::Conflict)
        throw TitleError(ErrorCode::NameNotAvailable, "The display name is taken");
    if (result == store::WriteResult::NotFound)
        throw TitleError(ErrorCode::AccountNotFound, "The account no longer exists");
    // Told only after the store has accepted the name, so friends never see one that was refused.
    friends_.NameChanged(call.Caller().playFabId, name);
    return json{{"DisplayName", name}};
}

// Players are found by id or display name, never by user name or address: another player's
// mail stays unknown (his account is "not found" like no account).
std::optional<store::Account> TitleApi::OwnOnly(const Call& call,
                                                std::optional<store::Account> account) {
    // The account is dropped rather than refused with an error of its own, so the caller's one
    // test for "no account" covers both cases.
    if (account && account->playFabId != call.Caller().playFabId)
        account.reset();
    return account;
}

std::string TitleApi::GetAccountInfo(Call& call) {
    auto& p = call.params;
    std::optional<store::Account> account;
    // The first member present decides, in the order id, display name, user name, e-mail; the
    // others are then ignored. An id that matches nothing does not fall through to the next
    // member.
    if (auto id = p.OptionalString("PlayFabId", 64))
        account = store_.FindAccount(store::AccountKey::PlayFabId, *id);
    else if (auto name = p.OptionalString("TitleDisplayName", 64))
        account = store_.FindAccount(store::AccountKey::DisplayName, *name);
    else if (auto user = p.OptionalString("Username", 64))
        account = OwnOnly(call, store_.FindAccount(store::AccountKey::Username, *user));
    else if (auto email = p.OptionalString("Email", 254))
        account = OwnOnly(call, store_.FindAccount(store::AccountKey::Email, *email));
    else
        account = store_.FindAccount(store::AccountKey::PlayFabId, call.Caller().playFabId);
    if (!account)
        throw TitleError(ErrorCode::AccountNotFound, "No such account");
    // Whether the private parts are shown depends on the account found, not on how it was asked
    // for: a player who looks up his own display name gets them too.
    return R"({"AccountInfo":)" +
           AccountInfo(*account, account->playFabId == call.Caller().playFabId) + "}";
}

json TitleApi::GetPlayerProfile(Call& call) {
    auto id = call.params.String("PlayFabId", 1, 64);
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, id);
    if (!account)
        throw TitleError(ErrorCode::ProfileDoesNotExist, "No such player");
    return json{{"PlayerProfile", Profile(*account)}};
}

// Appends the mail as one line of JSON. A failure to write is thrown, so Run reports an error
// instead of telling the player that a mail is on its way.
void TitleApi::WriteOutbox(const json& mail) {
    // Held from making the file to the flush, so two mails written at once cannot mix their lines.
    std::lock_guard lock(outboxMutex_);
    std::error_code ec;
    // The error code is not looked at: if the directory is missing, opening the file fails and the
    // test at the end catches it.
    std::filesystem::create_directories(settings_.dataDir, ec);
    // The mails carry recovery codes.
    store::MakePrivateFile(settings_.dataDir / "outbox.jsonl");
    std::ofstream out(settings_.dataDir / "outbox.jsonl", std::ios::app);
    // dump() without an indent writes no line breaks and escapes those inside strings, so the
    // break in the mail's body does not split the record.
    out << mail.dump() << '\n';
    // Without the flush a full disk might show only when the stream is destroyed, after the test
    // below, and would be lost.
    out.flush();
    if (!out)
        throw std::runtime_error("cannot write the mail outbox");
}

}  // namespace server::title
