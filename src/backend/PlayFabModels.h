/*
 * Holds the data exchanged with the title service and declares the two overload sets that convert
 * it. A caller fills a request struct and ToJson makes the body from it; FromJson fills a result
 * struct, derived from PlayFabResult, from the answer. Nested parts such as the account, the
 * profile and the entity token are shared by several results. The structs check nothing
 * themselves: a plain member that was missing in the answer looks the same as one sent with its
 * default value, and just the optional members keep absence apart.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The title service's requests and results as value types. Field names follow the wire format
// (docs/protocol.md); optional members are std::optional.
namespace backend {

// Every result derives from this so the queue can hand results on without knowing their type.
struct PlayFabResult {
    // Virtual, so a result can be destroyed through a pointer to this base and its real type found
    // at run time. It also means that results are no aggregates and can't be filled by a braced
    // member list, while the request structs can.
    virtual ~PlayFabResult() = default;
};

// Used in both directions: read from the login's entity token and written into the object and
// matchmaking requests. Both parts are empty when the answer had no Entity.
struct EntityKey {
    std::string Id;
    std::string Type;
};

struct EntityTokenResponse {
    EntityKey Entity;
    std::string EntityToken;
    // Kept as the text that was sent; nothing here parses it or compares it with the clock.
    std::string TokenExpiration;
};

// What is filled depends on what the request asked for. Logins and GetPlayerProfileRequest ask for
// the display name, GetFriendsListRequest also for tags, so empty Tags can simply mean that they
// were not requested.
struct PlayerProfileModel {
    std::string PlayerId;
    std::string DisplayName;
    // The profile's tag values ("title.<id>.<name>"), as the backend lists them.
    std::vector<std::string> Tags;
};

struct UserPrivateAccountInfo {
    std::string Email;
};
struct UserGoogleInfo {
    std::string GoogleId;
    std::string GoogleName;
    std::string GoogleEmail;
};
struct UserFacebookInfo {
    std::string FacebookId;
    std::string FullName;
};
struct UserAndroidDeviceInfo {
    std::string AndroidDeviceId;
};
struct UserIosDeviceInfo {
    std::string IosDeviceId;
};
struct UserCustomIdInfo {
    std::string CustomId;
};
struct UserTitleInfo {
    std::string DisplayName;
};

// A set optional means that the answer had that object, not that its members have values:
// "GoogleInfo": {} gives a set GoogleInfo with an empty GoogleId, while null or a missing member
// leaves it unset. Check the optional before reading through it.
struct UserAccountInfo {
    std::string PlayFabId;
    std::string Username;
    std::optional<UserPrivateAccountInfo> PrivateInfo;
    std::optional<UserTitleInfo> TitleInfo;
    std::optional<UserGoogleInfo> GoogleInfo;
    std::optional<UserFacebookInfo> FacebookInfo;
    std::optional<UserAndroidDeviceInfo> AndroidDeviceInfo;
    std::optional<UserIosDeviceInfo> IosDeviceInfo;
    std::optional<UserCustomIdInfo> CustomIdInfo;
};

// What every login asks for besides the session: the profile and the account information.
struct GetPlayerCombinedInfoResultPayload {
    std::optional<UserAccountInfo> AccountInfo;
    std::optional<PlayerProfileModel> PlayerProfile;
};

// ---- Logins -------------------------------------------------------------------------------

struct LoginWithAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
    std::string AndroidDevice;  // model
    std::string OS;
    // True here but false in the Google and Facebook logins, where a caller who wants a new
    // account must set it. The email and username logins have no such member.
    bool CreateAccount = true;
};
struct LoginWithEmailAddressRequest {
    std::string Email;
    std::string Password;
};
struct LoginWithPlayFabRequest {
    std::string Username;
    std::string Password;
};
struct LoginWithGoogleAccountRequest {
    std::string ServerAuthCode;  // with this server: the ID token
    bool CreateAccount = false;
    // Sent even when empty, as are the other plain strings of the requests.
    std::string Nonce;
};
struct LoginWithFacebookRequest {
    std::string AccessToken;  // with this server: the ID token
    bool CreateAccount = false;
    std::string Nonce;
};

struct LoginResult : PlayFabResult {
    std::string PlayFabId;
    std::string SessionTicket;
    // Stays false when the answer doesn't say.
    bool NewlyCreated = false;
    // Unset when the login answer had no token object, so test it before taking the EntityKey that
    // later requests need.
    std::optional<EntityTokenResponse> EntityToken;
    std::optional<GetPlayerCombinedInfoResultPayload> InfoResultPayload;
};

// ---- Account ------------------------------------------------------------------------------

struct LinkAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
    std::string AndroidDevice;
    std::string OS;
    // On by default for the device, off for the Google and Facebook links below. The value is
    // written into the body either way, so changing a default changes what is sent.
    bool ForceLink = true;
};
struct UnlinkAndroidDeviceIDRequest {
    std::string AndroidDeviceId;
};
struct LinkGoogleAccountRequest {
    std::string ServerAuthCode;
    bool ForceLink = false;
    std::string Nonce;
};
struct LinkFacebookAccountRequest {
    std::string AccessToken;
    bool ForceLink = false;
    std::string Nonce;
};
struct AddUsernamePasswordRequest {
    std::string Email;
    std::string Password;
    std::string Username;
};
struct SendAccountRecoveryEmailRequest {
    std::string Email;
};
struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
};
// Exactly one of the two is set.
struct GetAccountInfoRequest {
    // The writer doesn't enforce this rule: it writes whichever fields are set, so two set fields
    // both go out and none gives an empty object. Keeping to one is up to the caller.
    std::optional<std::string> PlayFabId;
    std::optional<std::string> TitleDisplayName;
};
struct GetPlayerProfileRequest {
    std::string PlayFabId;
};
struct GetFriendsListRequest {
    bool IncludeFacebookFriends = false;
    bool IncludeSteamFriends = false;
};
struct GetSharedGroupDataRequest {
    std::string SharedGroupId;
    bool GetMembers = false;
};

// A result that carries nothing the game reads.
struct EmptyResult : PlayFabResult {};

struct AddUsernamePasswordResult : PlayFabResult {
    std::string Username;
};
struct UpdateUserTitleDisplayNameResult : PlayFabResult {
    std::string DisplayName;
};
struct GetAccountInfoResult : PlayFabResult {
    std::optional<UserAccountInfo> AccountInfo;
};
struct GetPlayerProfileResult : PlayFabResult {
    std::optional<PlayerProfileModel> PlayerProfile;
};

// Has two separate tag lists, Tags and the one inside Profile. They come from different members of
// the answer and are not merged, so code looking for a tag must choose the right one.
struct FriendInfo {
    std::string FriendPlayFabId;
    std::string TitleDisplayName;
    std::string Username;
    std::vector<std::string> Tags;
    std::optional<PlayerProfileModel> Profile;
};
struct GetFriendsListResult : PlayFabResult {
    std::vector<FriendInfo> Friends;
};

struct SharedGroupDataRecord {
    std::string Value;
    // Stays text and is not checked for its format; it is empty when the answer had none.
    std::string LastUpdated;  // ISO 8601 time
    std::string LastUpdatedBy;
};
// Data is ordered by key. Members is asked for with GetMembers, which is off by default, and stays
// empty when the answer has no list.
struct GetSharedGroupDataResult : PlayFabResult {
    std::map<std::string, SharedGroupDataRecord> Data;
    std::vector<std::string> Members;
};

// ---- Entity objects -----------------------------------------------------------------------

struct GetObjectsRequest {
    EntityKey Entity;
    // Decides which form of the content to expect in ObjectResult: with false look at DataObject,
    // with true at EscapedDataObject.
    bool EscapeObject = false;
};
struct ObjectResult {
    std::string ObjectName;
    nlohmann::json DataObject;      // when not escaped
    std::string EscapedDataObject;  // the JSON text, when escaped
};
struct GetObjectsResult : PlayFabResult {
    // Keyed by the name under which the answer lists the object.
    std::map<std::string, ObjectResult> Objects;
    // 0 also stands for an answer without a version.
    int ProfileVersion = 0;
};
struct SetObject {
    std::string ObjectName;
    // Optional around a json value, so that "not given" differs from a JSON null: unset writes no
    // member, a set null writes "DataObject": null.
    std::optional<nlohmann::json> DataObject;
    std::optional<std::string> EscapedDataObject;
};
struct SetObjectsRequest {
    EntityKey Entity;
    std::vector<SetObject> Objects;
};

// ---- Matchmaking --------------------------------------------------------------------------

struct CreateMatchmakingTicketRequest {
    // Just the key; the writer wraps it in the extra object that the wire format has around it.
    EntityKey Creator;
    int GiveUpAfterSeconds = 30;
    std::string QueueName;
};
struct CreateMatchmakingTicketResult : PlayFabResult {
    std::string TicketId;
};
struct GetMatchmakingTicketRequest {
    std::string TicketId;
    std::string QueueName;
    bool EscapeObject = false;
};
struct GetMatchmakingTicketResult : PlayFabResult {
    std::string TicketId;
    std::string QueueName;
    // Free text, not an enum, so a status the game doesn't know is still read without error.
    std::string Status;  // "WaitingForMatch", "Matched", "Canceled", ...
    // Unset while the answer has no match, whether the member is missing or null.
    std::optional<std::string> MatchId;
    std::optional<std::string> CancellationReasonString;
};
struct CancelMatchmakingTicketRequest {
    std::string QueueName;
    std::string TicketId;
};

// ---- Cloud functions ----------------------------------------------------------------------

struct ExecuteCloudScriptRequest {
    std::string FunctionName;
    // Any JSON value can be passed; when unset, the body has no such member.
    std::optional<nlohmann::json> FunctionParameter;
    bool GeneratePlayStreamEvent = true;
};
struct ExecuteCloudScriptResult : PlayFabResult {
    std::string FunctionName;
    nlohmann::json FunctionResult;  // null when the function returned nothing
};

// ---- Wire conversion ----------------------------------------------------------------------
// Writers produce the request body; readers accept missing members as their defaults and throw
// nlohmann::json::exception on members of the wrong type.

nlohmann::json ToJson(const EntityKey& key);
// The overload is picked by the request's static type, so a new request needs its own writer
// declared here.
nlohmann::json ToJson(const LoginWithAndroidDeviceIDRequest& r);
nlohmann::json ToJson(const LoginWithEmailAddressRequest& r);
nlohmann::json ToJson(const LoginWithPlayFabRequest& r);
nlohmann::json ToJson(const LoginWithGoogleAccountRequest& r);
nlohmann::json ToJson(const LoginWithFacebookRequest& r);
nlohmann::json ToJson(const LinkAndroidDeviceIDRequest& r);
nlohmann::json ToJson(const UnlinkAndroidDeviceIDRequest& r);
nlohmann::json ToJson(const LinkGoogleAccountRequest& r);
nlohmann::json ToJson(const LinkFacebookAccountRequest& r);
nlohmann::json ToJson(const AddUsernamePasswordRequest& r);
nlohmann::json ToJson(const SendAccountRecoveryEmailRequest& r);
nlohmann::json ToJson(const UpdateUserTitleDisplayNameRequest& r);
nlohmann::json ToJson(const GetAccountInfoRequest& r);
nlohmann::json ToJson(const GetPlayerProfileRequest& r);
nlohmann::json ToJson(const GetFriendsListRequest& r);
nlohmann::json ToJson(const GetSharedGroupDataRequest& r);
nlohmann::json ToJson(const GetObjectsRequest& r);
nlohmann::json ToJson(const SetObjectsRequest& r);
nlohmann::json ToJson(const CreateMatchmakingTicketRequest& r);
nlohmann::json ToJson(const GetMatchmakingTicketRequest& r);
nlohmann::json ToJson(const CancelMatchmakingTicketRequest& r);
nlohmann::json ToJson(const ExecuteCloudScriptRequest& r);

// Readers fill r in place and don't reset it, so pass a fresh result. Members missing from the
// answer keep their old values and lists grow: reading an answer with 3 friends twice into one
// GetFriendsListResult gives 6. After an exception r may be partly filled and should be dropped.
void FromJson(const nlohmann::json& j, EmptyResult& r);
void FromJson(const nlohmann::json& j, LoginResult& r);
void FromJson(const nlohmann::json& j, AddUsernamePasswordResult& r);
void FromJson(const nlohmann::json& j, UpdateUserTitleDisplayNameResult& r);
void FromJson(const nlohmann::json& j, GetAccountInfoResult& r);
void FromJson(const nlohmann::json& j, GetPlayerProfileResult& r);
void FromJson(const nlohmann::json& j, GetFriendsListResult& r);
void FromJson(const nlohmann::json& j, GetSharedGroupDataResult& r);
void FromJson(const nlohmann::json& j, GetObjectsResult& r);
void FromJson(const nlohmann::json& j, CreateMatchmakingTicketResult& r);
void FromJson(const nlohmann::json& j, GetMatchmakingTicketResult& r);
void FromJson(const nlohmann::json& j, ExecuteCloudScriptResult& r);

}  // namespace backend
