/*
 * Converts between the service's JSON and the game's plain structs: writers turn a request into a
 * body, readers fill a result from an answer. The readers rest on three helpers, for plain values,
 * for a borrowed view of a member and for optional nested objects; nested types have their own
 * readers, which the result readers reach through these. A missing or null member normally leaves
 * its target untouched, so defaults come from the structs themselves. A plain value of the wrong
 * type throws and ends the read, which can leave the target partly filled.
 */
#include "backend/PlayFabModels.h"

namespace backend {

using nlohmann::json;

namespace {

// Reads member `name` into `out` when present and not null; a wrong type throws.
template <typename T>
void Read(const json& j, const char* name, T& out) {
    // On a value that is no object, find gives end(), so reading a member of a string or number
    // changes nothing instead of throwing.
    auto it = j.find(name);
    if (it != j.end() && !it->is_null())
        out = it->get<T>();
}
// Overload resolution prefers this more specialized form for optional targets, so T is the inner
// type and get is asked for that. Null and missing both leave the optional as it was, normally
// empty.
template <typename T>
void Read(const json& j, const char* name, std::optional<T>& out) {
    auto it = j.find(name);
    if (it != j.end() && !it->is_null())
        out = it->get<T>();
}

const json& Member(const json& j, const char* name) {
    // Static, so the reference handed out for a missing member stays valid after the call. A
    // member that is found is returned as a reference into j and must not be kept longer than j.
    static const json null;
    auto it = j.find(name);
    return it == j.end() ? null : *it;
}

void FromJson(const json& j, EntityKey& k) {
    Read(j, "Id", k.Id);
    Read(j, "Type", k.Type);
}

void FromJson(const json& j, PlayerProfileModel& p) {
    Read(j, "PlayerId", p.PlayerId);
    Read(j, "DisplayName", p.DisplayName);
    // A tag that is no object or has no text value is left out: the list stays readable.
    const json& tags = Member(j, "Tags");
    // Tags that are missing or no array leave the list empty, whereas a DisplayName of the wrong
    // type has already thrown above.
    if (!tags.is_array())
        return;
    for (const json& tag : tags) {
        if (!tag.is_object())
            continue;
        auto value = tag.find("TagValue");
        if (value != tag.end() && value->is_string())
            p.Tags.push_back(value->get<std::string>());
    }
}

// These must come before ReadObject. Its FromJson call finds functions of this unnamed namespace
// only by ordinary lookup from where the template is written; lookup through the argument's type
// searches backend but not the unnamed namespace inside it. A new nested type needs its reader
// declared here too, or defined above like the one for PlayerProfileModel.
void FromJson(const json& j, UserPrivateAccountInfo& v);
void FromJson(const json& j, UserTitleInfo& v);
void FromJson(const json& j, UserGoogleInfo& v);
void FromJson(const json& j, UserFacebookInfo& v);
void FromJson(const json& j, UserAndroidDeviceInfo& v);
void FromJson(const json& j, UserIosDeviceInfo& v);
void FromJson(const json& j, UserCustomIdInfo& v);
void FromJson(const json& j, UserAccountInfo& a);
void FromJson(const json& j, GetPlayerCombinedInfoResultPayload& p);
void FromJson(const json& j, EntityTokenResponse& t);

// Reads an optional object member with the reader for its type.
template <typename T>
void ReadObject(const json& j, const char* name, std::optional<T>& out) {
    const json& m = Member(j, name);
    if (m.is_null())
        return;
    // Raises the library's own type error, so a caller that catches json::exception handles this
    // like a wrong type found by get.
    if (!m.is_object())
        throw json::type_error::create(302, std::string(name) + " is not an object", &m);
    // Filled separately and moved in last: if a nested reader throws, out keeps its old state. An
    // empty object {} still sets out, to a T holding its defaults.
    T value;
    FromJson(m, value);
    out = std::move(value);
}

void FromJson(const json& j, UserPrivateAccountInfo& v) {
    Read(j, "Email", v.Email);
}
void FromJson(const json& j, UserTitleInfo& v) {
    Read(j, "DisplayName", v.DisplayName);
}
void FromJson(const json& j, UserGoogleInfo& v) {
    Read(j, "GoogleId", v.GoogleId);
    Read(j, "GoogleName", v.GoogleName);
    Read(j, "GoogleEmail", v.GoogleEmail);
}
void FromJson(const json& j, UserFacebookInfo& v) {
    Read(j, "FacebookId", v.FacebookId);
    Read(j, "FullName", v.FullName);
}
void FromJson(const json& j, UserAndroidDeviceInfo& v) {
    Read(j, "AndroidDeviceId", v.AndroidDeviceId);
}
void FromJson(const json& j, UserIosDeviceInfo& v) {
    Read(j, "IosDeviceId", v.IosDeviceId);
}
void FromJson(const json& j, UserCustomIdInfo& v) {
    Read(j, "CustomId", v.CustomId);
}

void FromJson(const json& j, UserAccountInfo& a) {
    Read(j, "PlayFabId", a.PlayFabId);
    Read(j, "Username", a.Username);
    ReadObject(j, "PrivateInfo", a.PrivateInfo);
    ReadObject(j, "TitleInfo", a.TitleInfo);
    ReadObject(j, "GoogleInfo", a.GoogleInfo);
    ReadObject(j, "FacebookInfo", a.FacebookInfo);
    ReadObject(j, "AndroidDeviceInfo", a.AndroidDeviceInfo);
    ReadObject(j, "IosDeviceInfo", a.IosDeviceInfo);
    ReadObject(j, "CustomIdInfo", a.CustomIdInfo);
}

void FromJson(const json& j, GetPlayerCombinedInfoResultPayload& p) {
    ReadObject(j, "AccountInfo", p.AccountInfo);
    ReadObject(j, "PlayerProfile", p.PlayerProfile);
}

void FromJson(const json& j, EntityTokenResponse& t) {
    const json& entity = Member(j, "Entity");
    // An Entity that is missing or no object is passed over and leaves the key's Id and Type
    // empty; the token is still read.
    if (entity.is_object())
        FromJson(entity, t.Entity);
    Read(j, "EntityToken", t.EntityToken);
    Read(j, "TokenExpiration", t.TokenExpiration);
}

void FromJson(const json& j, FriendInfo& f) {
    Read(j, "FriendPlayFabId", f.FriendPlayFabId);
    Read(j, "TitleDisplayName", f.TitleDisplayName);
    Read(j, "Username", f.Username);
    // Read as one list, so a single entry that is no string throws, unlike the tags of a profile.
    Read(j, "Tags", f.Tags);
    ReadObject(j, "Profile", f.Profile);
}

// Asks every login for the profile (with its display name) and the account information.
json CombinedInfo() {
    // The library turns a list of pairs that begin with a string into an object. The doubled inner
    // braces matter: {{"ShowDisplayName", true}} is an object with one member, while
    // {"ShowDisplayName", true} would be an array of two values.
    return {{"GetUserAccountInfo", true},
            {"GetPlayerProfile", true},
            {"ProfileConstraints", {{"ShowDisplayName", true}}}};
}

}  // namespace

json ToJson(const EntityKey& key) {
    return {{"Id", key.Id}, {"Type", key.Type}};
}

// InfoRequestParameters, added here and in the other login writers, asks for the data that
// LoginResult takes in as InfoResultPayload. It is no field of the request, so callers can't leave
// it out.
json ToJson(const LoginWithAndroidDeviceIDRequest& r) {
    return {{"AndroidDeviceId", r.AndroidDeviceId},
            {"AndroidDevice", r.AndroidDevice},
            {"OS", r.OS},
            {"CreateAccount", r.CreateAccount},
            {"InfoRequestParameters", CombinedInfo()}};
}
json ToJson(const LoginWithEmailAddressRequest& r) {
    return {
        {"Email", r.Email}, {"Password", r.Password}, {"InfoRequestParameters", CombinedInfo()}};
}
json ToJson(const LoginWithPlayFabRequest& r) {
    return {{"Username", r.Username},
            {"Password", r.Password},
            {"InfoRequestParameters", CombinedInfo()}};
}
json ToJson(const LoginWithGoogleAccountRequest& r) {
    return {{"ServerAuthCode", r.ServerAuthCode},
            {"CreateAccount", r.CreateAccount},
            {"Nonce", r.Nonce},
            {"InfoRequestParameters", CombinedInfo()}};
}
json ToJson(const LoginWithFacebookRequest& r) {
    return {{"AccessToken", r.AccessToken},
            {"CreateAccount", r.CreateAccount},
            {"Nonce", r.Nonce},
            {"InfoRequestParameters", CombinedInfo()}};
}
json ToJson(const LinkAndroidDeviceIDRequest& r) {
    return {{"AndroidDeviceId", r.AndroidDeviceId},
            {"AndroidDevice", r.AndroidDevice},
            {"OS", r.OS},
            {"ForceLink", r.ForceLink}};
}
json ToJson(const UnlinkAndroidDeviceIDRequest& r) {
    return {{"AndroidDeviceId", r.AndroidDeviceId}};
}
json ToJson(const LinkGoogleAccountRequest& r) {
    return {{"ServerAuthCode", r.ServerAuthCode}, {"ForceLink", r.ForceLink}, {"Nonce", r.Nonce}};
}
json ToJson(const LinkFacebookAccountRequest& r) {
    return {{"AccessToken", r.AccessToken}, {"ForceLink", r.ForceLink}, {"Nonce", r.Nonce}};
}
json ToJson(const AddUsernamePasswordRequest& r) {
    return {{"Email", r.Email}, {"Password", r.Password}, {"Username", r.Username}};
}
json ToJson(const SendAccountRecoveryEmailRequest& r) {
    return {{"Email", r.Email}};
}
json ToJson(const UpdateUserTitleDisplayNameRequest& r) {
    return {{"DisplayName", r.DisplayName}};
}
json ToJson(const GetAccountInfoRequest& r) {
    // Starts as an object because a default json is null: with neither field set the body is {}
    // and not null. Unset fields are left out instead of being sent as empty strings.
    json j = json::object();
    if (r.PlayFabId)
        j["PlayFabId"] = *r.PlayFabId;
    if (r.TitleDisplayName)
        j["TitleDisplayName"] = *r.TitleDisplayName;
    return j;
}
json ToJson(const GetPlayerProfileRequest& r) {
    // Asks for the display name but not for tags; the friends list below asks for both.
    return {{"PlayFabId", r.PlayFabId}, {"ProfileConstraints", {{"ShowDisplayName", true}}}};
}
json ToJson(const GetFriendsListRequest& r) {
    return {{"IncludeFacebookFriends", r.IncludeFacebookFriends},
            {"IncludeSteamFriends", r.IncludeSteamFriends},
            {"ProfileConstraints", {{"ShowDisplayName", true}, {"ShowTags", true}}}};
}
json ToJson(const GetSharedGroupDataRequest& r) {
    return {{"SharedGroupId", r.SharedGroupId}, {"GetMembers", r.GetMembers}};
}
json ToJson(const GetObjectsRequest& r) {
    return {{"Entity", ToJson(r.Entity)}, {"EscapeObject", r.EscapeObject}};
}
json ToJson(const SetObjectsRequest& r) {
    // Starts as an array so that a request without objects sends [] and not null.
    json objects = json::array();
    for (const auto& o : r.Objects) {
        json entry = {{"ObjectName", o.ObjectName}};
        // The two forms of the content are checked independently. With neither set, the entry
        // carries just its ObjectName.
        if (o.DataObject)
            entry["DataObject"] = *o.DataObject;
        if (o.EscapedDataObject)
            entry["EscapedDataObject"] = *o.EscapedDataObject;
        objects.push_back(std::move(entry));
    }
    return {{"Entity", ToJson(r.Entity)}, {"Objects", std::move(objects)}};
}
json ToJson(const CreateMatchmakingTicketRequest& r) {
    // The creator's key sits one level deeper than in the struct: {"Creator": {"Entity": {"Id":
    // "A", "Type": "B"}}}.
    return {{"Creator", {{"Entity", ToJson(r.Creator)}}},
            {"GiveUpAfterSeconds", r.GiveUpAfterSeconds},
            {"QueueName", r.QueueName}};
}
json ToJson(const GetMatchmakingTicketRequest& r) {
    return {{"TicketId", r.TicketId}, {"QueueName", r.QueueName}, {"EscapeObject", r.EscapeObject}};
}
json ToJson(const CancelMatchmakingTicketRequest& r) {
    return {{"QueueName", r.QueueName}, {"TicketId", r.TicketId}};
}
json ToJson(const ExecuteCloudScriptRequest& r) {
    json j = {{"FunctionName", r.FunctionName},
              {"GeneratePlayStreamEvent", r.GeneratePlayStreamEvent},
              {"RevisionSelection", "Live"}};
    // An unset parameter leaves the member out, while a parameter set to a JSON null is sent as
    // null.
    if (r.FunctionParameter)
        j["FunctionParameter"] = *r.FunctionParameter;
    return j;
}

// Ignores the answer, so a body of whatever shape is accepted and nothing throws.
void FromJson(const json&, EmptyResult&) {}

void FromJson(const json& j, LoginResult& r) {
    Read(j, "PlayFabId", r.PlayFabId);
    Read(j, "SessionTicket", r.SessionTicket);
    Read(j, "NewlyCreated", r.NewlyCreated);
    ReadObject(j, "EntityToken", r.EntityToken);
    ReadObject(j, "InfoResultPayload", r.InfoResultPayload);
}
void FromJson(const json& j, AddUsernamePasswordResult& r) {
    Read(j, "Username", r.Username);
}
void FromJson(const json& j, UpdateUserTitleDisplayNameResult& r) {
    Read(j, "DisplayName", r.DisplayName);
}
void FromJson(const json& j, GetAccountInfoResult& r) {
    ReadObject(j, "AccountInfo", r.AccountInfo);
}
void FromJson(const json& j, GetPlayerProfileResult& r) {
    ReadObject(j, "PlayerProfile", r.PlayerProfile);
}
void FromJson(const json& j, GetFriendsListResult& r) {
    // Looping over the null that Member gives for a missing list runs zero times, so no check is
    // needed. Entries are appended to what r already holds.
    for (const auto& entry : Member(j, "Friends")) {
        FriendInfo f;
        FromJson(entry, f);
        r.Friends.push_back(std::move(f));
    }
}
void FromJson(const json& j, GetSharedGroupDataResult& r) {
    const json& data = Member(j, "Data");
    if (data.is_object()) {
        for (const auto& [key, value] : data.items()) {
            // A fresh record for each key, so a member missing in one entry can't take over the
            // value of the entry before.
            SharedGroupDataRecord record;
            Read(value, "Value", record.Value);
            Read(value, "LastUpdated", record.LastUpdated);
            Read(value, "LastUpdatedBy", record.LastUpdatedBy);
            r.Data[key] = std::move(record);
        }
    }
    Read(j, "Members", r.Members);
}
void FromJson(const json& j, GetObjectsResult& r) {
    const json& objects = Member(j, "Objects");
    if (objects.is_object()) {
        for (const auto& [name, value] : objects.items()) {
            ObjectResult o;
            // The key serves as the name unless the entry brings its own. With "deck":
            // {"DataObject": {}} the ObjectName is "deck". The map below stays keyed by the
            // answer's key even when the entry's ObjectName differs.
            o.ObjectName = name;
            Read(value, "ObjectName", o.ObjectName);
            // Copied whole, whatever its JSON type, so there is no type to check. A null copied
            // here equals the default of DataObject.
            if (auto it = value.find("DataObject"); it != value.end())
                o.DataObject = *it;
            Read(value, "EscapedDataObject", o.EscapedDataObject);
            r.Objects[name] = std::move(o);
        }
    }
    Read(j, "ProfileVersion", r.ProfileVersion);
}
void FromJson(const json& j, CreateMatchmakingTicketResult& r) {
    Read(j, "TicketId", r.TicketId);
}
void FromJson(const json& j, GetMatchmakingTicketResult& r) {
    Read(j, "TicketId", r.TicketId);
    Read(j, "QueueName", r.QueueName);
    Read(j, "Status", r.Status);
    Read(j, "MatchId", r.MatchId);
    Read(j, "CancellationReasonString", r.CancellationReasonString);
}
void FromJson(const json& j, ExecuteCloudScriptResult& r) {
    Read(j, "FunctionName", r.FunctionName);
    // A result of null and a missing result end up the same, since FunctionResult is null by
    // default.
    if (auto it = j.find("FunctionResult"); it != j.end())
        r.FunctionResult = *it;
}

}  // namespace backend
