/*
 * Implements the PlayFabApi interface on top of a send function passed in, so the same code runs
 * against a real client or a fake. The public calls funnel into Login or Call, and both end in
 * Post, which is where headers and replies are handled. Session and command state are plain
 * members without a lock, so calls belong on the main thread, where completions run too.
 * BeginCommand has to come before the calls it is meant to tag.
 */
#pragma once

#include <functional>
#include <string>

#include "backend/PlayFabApi.h"
#include "backend/PlayFabSettings.h"
#include "engine/net/HttpClient.h"

namespace backend {

// How requests leave the game: engine::HttpClient::Send in the game, a fake in tests. The
// completion runs on the main thread after Send returned.
using HttpSend = std::function<void(engine::HttpRequest, engine::HttpClient::Completion)>;

HttpSend SendThrough(engine::HttpClient& client);

// The title service over HTTP with JSON bodies: POST <server>/<Api>/<Operation>, the reply
// envelope {"code","status","data"} or the error fields "error", "errorCode", "errorMessage",
// "errorDetails". No answer in time is a retryable failure (DownstreamServiceUnavailable).
class HttpPlayFabApi final : public PlayFabApi {
  public:
    // Keeps its own copy of the settings, with trailing slashes removed from ServerUrl; later
    // changes to the caller's settings have no effect.
    HttpPlayFabApi(PlayFabSettings settings, HttpSend send);

    // Refers to the live member, so its content changes with the next login; copy it to keep an
    // earlier session.
    const AuthenticationContext& GetAuthenticationContext() const override { return context_; }
    // Replaces the whole session. Requests already sent keep the ticket they were built with, and
    // a login still under way overwrites this context when it succeeds.
    void SetAuthenticationContext(AuthenticationContext context) override {
        context_ = std::move(context);
    }
    // Tags the ticket calls that follow until the next BeginCommand; an empty id turns tagging
    // off. After BeginCommand("k7") two calls carry "k7.1" and "k7.2". Starting again with "k7"
    // restarts the count, so a command that repeats its calls in the same order repeats their ids
    // too.
    void BeginCommand(const std::string& requestId) override {
        commandId_ = requestId;
        commandCalls_ = 0;
    }

    // A successful login replaces the session before onResult runs. Logins carry no ticket and no
    // request id, even while a command is open.
    void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                  ResultHandler<LoginResult> onResult,
                                  ErrorHandler onError) override;
    void LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                               ResultHandler<LoginResult> onResult, ErrorHandler onError) override;
    void LoginWithPlayFab(const LoginWithPlayFabRequest& request,
                          ResultHandler<LoginResult> onResult, ErrorHandler onError) override;
    void LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                ResultHandler<LoginResult> onResult, ErrorHandler onError) override;
    void LoginWithFacebook(const LoginWithFacebookRequest& request,
                           ResultHandler<LoginResult> onResult, ErrorHandler onError) override;
    // For the calls with an EmptyResult, RequestAlreadyApplied arrives as success through
    // onResult.
    void LinkAndroidDeviceID(const LinkAndroidDeviceIDRequest& request,
                             ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    void UnlinkAndroidDeviceID(const UnlinkAndroidDeviceIDRequest& request,
                               ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    void LinkGoogleAccount(const LinkGoogleAccountRequest& request,
                           ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    void LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                             ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    void UnlinkGoogleAccount(ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    void UnlinkFacebookAccount(ResultHandler<EmptyResult> onResult, ErrorHandler onError) override;
    // Here a result is expected, so RequestAlreadyApplied goes to onError.
    void AddUsernamePassword(const AddUsernamePasswordRequest& request,
                             ResultHandler<AddUsernamePasswordResult> onResult,
                             ErrorHandler onError) override;
    // Adds the title id from the settings when there is one, unlike the other calls that go
    // through Call.
    void SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                  ResultHandler<EmptyResult> onResult,
                                  ErrorHandler onError) override;
    void UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                                    ResultHandler<UpdateUserTitleDisplayNameResult> onResult,
                                    ErrorHandler onError) override;
    void GetAccountInfo(const GetAccountInfoRequest& request,
                        ResultHandler<GetAccountInfoResult> onResult,
                        ErrorHandler onError) override;
    void GetPlayerProfile(const GetPlayerProfileRequest& request,
                          ResultHandler<GetPlayerProfileResult> onResult,
                          ErrorHandler onError) override;
    void GetFriendsList(const GetFriendsListRequest& request,
                        ResultHandler<GetFriendsListResult> onResult,
                        ErrorHandler onError) override;
    void GetSharedGroupData(const GetSharedGroupDataRequest& request,
                            ResultHandler<GetSharedGroupDataResult> onResult,
                            ErrorHandler onError) override;
    void GetObjects(const GetObjectsRequest& request, ResultHandler<GetObjectsResult> onResult,
                    ErrorHandler onError) override;
    void SetObjects(const SetObjectsRequest& request, ResultHandler<EmptyResult> onResult,
                    ErrorHandler onError) override;
    void CreateMatchmakingTicket(const CreateMatchmakingTicketRequest& request,
                                 ResultHandler<CreateMatchmakingTicketResult> onResult,
                                 ErrorHandler onError) override;
    void GetMatchmakingTicket(const GetMatchmakingTicketRequest& request,
                              ResultHandler<GetMatchmakingTicketResult> onResult,
                              ErrorHandler onError) override;
    void CancelMatchmakingTicket(const CancelMatchmakingTicketRequest& request,
                                 ResultHandler<EmptyResult> onResult,
                                 ErrorHandler onError) override;
    void ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                            ResultHandler<ExecuteCloudScriptResult> onResult,
                            ErrorHandler onError) override;

  private:
    // None is for logins, which have no session yet; Ticket adds the session header if someone is
    // logged in.
    enum class Auth { None, Ticket };
    using RawHandler = std::function<void(const nlohmann::json& data)>;

    // Posts the body and calls exactly one of onData (with the reply's "data") or onError.
    void Post(const std::string& endpoint, nlohmann::json body, Auth auth, RawHandler onData,
              ErrorHandler onError);
    // The body is in the .cpp file, so uses of this template must stay there to be instantiated.
    template <typename R>
    void Call(const std::string& endpoint, nlohmann::json body, ResultHandler<R> onResult,
              ErrorHandler onError);
    // Separate from Call because it writes context_; the object must outlive a login that is still
    // waiting for its reply.
    void Login(const std::string& endpoint, nlohmann::json body,
               ResultHandler<LoginResult> onResult, ErrorHandler onError);

    // TitleId is used by the logins and the recovery mail, ServerUrl and Timeout by each Post.
    PlayFabSettings settings_;
    // Must hold a function: calling an empty one throws std::bad_function_call.
    HttpSend send_;
    // Read when a request is built, so each call uses the session current at that moment.
    AuthenticationContext context_;
    std::string commandId_;  // empty: calls carry no request id
    // Tagged calls since BeginCommand; raised before use, so the first is 1.
    int commandCalls_ = 0;
};

}  // namespace backend
