/*
 * Declares the interface through which the game's commands reach the title service, together with
 * the login state those calls share. A login fills the AuthenticationContext, and later calls draw
 * their session ticket from it. Answers come back through a typed result handler or an error
 * handler, the same shapes that PlayFabCommand::Succeeded and Failed produce. Those handlers keep
 * their command alive, so an implementation has to call one of them and then let both go.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/PlayFabError.h"
#include "backend/PlayFabModels.h"

namespace backend {

// Who the client is logged in as. A login replaces it; every call but the logins sends the
// session ticket.
struct AuthenticationContext {
    std::string PlayFabId;
    // The sole mark of being logged in. It is tested for being non-empty, so a ticket the server
    // no longer accepts still counts until the context is replaced.
    std::string SessionTicket;
    // The player as an entity, an id with a type, as opposed to the PlayFabId above.
    EntityKey Entity;
    std::string EntityToken;

    bool IsClientLoggedIn() const { return !SessionTicket.empty(); }
};

// The result is shared because a command passes the same record first to the caller's handler and
// then to the queue's. R must derive from PlayFabResult to be usable with
// PlayFabCommand::Succeeded.
template <typename R>
using ResultHandler = std::function<void(std::shared_ptr<R>)>;
using ErrorHandler = std::function<void(PlayFabError)>;

// The title service the game uses: client calls, entity objects, matchmaking and cloud
// functions. Every call ends in exactly one of its two handlers, on the main thread and never
// inside the call itself.
class PlayFabApi {
  public:
    // Virtual, so that an implementation can be deleted through a pointer to this interface.
    virtual ~PlayFabApi() = default;

    // Returns a reference to the current context. Copy the values that must outlast a login, since
    // a login replaces them.
    virtual const AuthenticationContext& GetAuthenticationContext() const = 0;
    // The queued command whose calls follow. Its calls carry request ids made from this one
    // (one per call, in call order), so a command run again after a failure sends the same ids
    // and the server applies its writes once.
    virtual void BeginCommand(const std::string& requestId) { (void)requestId; }
    // Replaces the whole context; nothing is merged with the old one. A default-built context has
    // an empty ticket, so passing one makes IsClientLoggedIn() false.
    virtual void SetAuthenticationContext(AuthenticationContext context) = 0;

    // Logins set the authentication context on success.
    virtual void LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                          ResultHandler<LoginResult> onResult,
                                          ErrorHandler onError) = 0;
    // The request is a reference that may name a temporary, while the handlers run after the call
    // has returned. An implementation must take what it needs from the request before returning;
    // this holds for the other calls as well.
    virtual void LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                       ResultHandler<LoginResult> onResult,
                                       ErrorHandler onError) = 0;
    virtual void LoginWithPlayFab(const LoginWithPlayFabRequest& request,
                                  ResultHandler<LoginResult> onResult, ErrorHandler onError) = 0;
    virtual void LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                        ResultHandler<LoginResult> onResult,
                                        ErrorHandler onError) = 0;
    virtual void LoginWithFacebook(const LoginWithFacebookRequest& request,
                                   ResultHandler<LoginResult> onResult, ErrorHandler onError) = 0;

    // Linking acts on the player already logged in, so unlike the logins above it needs a session
    // ticket and leaves the context alone. EmptyResult carries no data: reaching onResult is the
    // whole answer.
    virtual void LinkAndroidDeviceID(const LinkAndroidDeviceIDRequest& request,
                                     ResultHandler<EmptyResult> onResult, ErrorHandler onError) = 0;
    virtual void UnlinkAndroidDeviceID(const UnlinkAndroidDeviceIDRequest& request,
                                       ResultHandler<EmptyResult> onResult,
                                       ErrorHandler onError) = 0;
    virtual void LinkGoogleAccount(const LinkGoogleAccountRequest& request,
                                   ResultHandler<EmptyResult> onResult, ErrorHandler onError) = 0;
    virtual void LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                                     ResultHandler<EmptyResult> onResult, ErrorHandler onError) = 0;
    // Takes no request, as does the Facebook one below: the session ticket alone tells whose link
    // is to be removed.
    virtual void UnlinkGoogleAccount(ResultHandler<EmptyResult> onResult, ErrorHandler onError) = 0;
    virtual void UnlinkFacebookAccount(ResultHandler<EmptyResult> onResult,
                                       ErrorHandler onError) = 0;
    virtual void AddUsernamePassword(const AddUsernamePasswordRequest& request,
                                     ResultHandler<AddUsernamePasswordResult> onResult,
                                     ErrorHandler onError) = 0;
    virtual void SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                          ResultHandler<EmptyResult> onResult,
                                          ErrorHandler onError) = 0;
    virtual void UpdateUserTitleDisplayName(
        const UpdateUserTitleDisplayNameRequest& request,
        ResultHandler<UpdateUserTitleDisplayNameResult> onResult, ErrorHandler onError) = 0;
    virtual void GetAccountInfo(const GetAccountInfoRequest& request,
                                ResultHandler<GetAccountInfoResult> onResult,
                                ErrorHandler onError) = 0;
    virtual void GetPlayerProfile(const GetPlayerProfileRequest& request,
                                  ResultHandler<GetPlayerProfileResult> onResult,
                                  ErrorHandler onError) = 0;
    virtual void GetFriendsList(const GetFriendsListRequest& request,
                                ResultHandler<GetFriendsListResult> onResult,
                                ErrorHandler onError) = 0;
    // Reads the data that the members of a match share; the GetData command carries the group id
    // and the choice to return members.
    virtual void GetSharedGroupData(const GetSharedGroupDataRequest& request,
                                    ResultHandler<GetSharedGroupDataResult> onResult,
                                    ErrorHandler onError) = 0;

    virtual void GetObjects(const GetObjectsRequest& request,
                            ResultHandler<GetObjectsResult> onResult, ErrorHandler onError) = 0;
    // A write, unlike GetObjects. It counts on the request ids from BeginCommand: a command that
    // is run again must make its calls in the same order, or an id would land on a different
    // write.
    virtual void SetObjects(const SetObjectsRequest& request, ResultHandler<EmptyResult> onResult,
                            ErrorHandler onError) = 0;

    // Starts the ticket's life: the other two calls work on a ticket that exists already. Running
    // the command again under the same request id must not leave the player with two tickets.
    virtual void CreateMatchmakingTicket(const CreateMatchmakingTicketRequest& request,
                                         ResultHandler<CreateMatchmakingTicketResult> onResult,
                                         ErrorHandler onError) = 0;
    virtual void GetMatchmakingTicket(const GetMatchmakingTicketRequest& request,
                                      ResultHandler<GetMatchmakingTicketResult> onResult,
                                      ErrorHandler onError) = 0;
    // Cancelling can lose the race against a match being found, so callers should expect onError
    // with MatchmakingTicketAlreadyCompleted.
    virtual void CancelMatchmakingTicket(const CancelMatchmakingTicketRequest& request,
                                         ResultHandler<EmptyResult> onResult,
                                         ErrorHandler onError) = 0;

    // In PlayFab's API a script that fails while running still counts as an answered call, with
    // the script's error inside the result. onResult alone therefore does not prove that the
    // function did its work.
    virtual void ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                                    ResultHandler<ExecuteCloudScriptResult> onResult,
                                    ErrorHandler onError) = 0;
};

}  // namespace backend
