#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/FrameTimers.h"
#include "backend/PlayFabCommand.h"
#include "engine/Event.h"
#include "rules/RuleSet.h"
#include "social/FriendDataQueue.h"
#include "social/FriendTypes.h"

namespace backend {
class AccountService;
class PlayFabService;
struct FriendInfo;
struct GetFriendsListResult;
}  // namespace backend

namespace social {

// The service's tuning values (the defaults are the designers').
struct FriendSettings {
    int UpdateFrequency = 9625;  // milliseconds between list refreshes
    int TagAliveTime = 80;       // seconds a presence tag counts
    int InviteAliveTime = 180;   // seconds a timed relation tag counts
};

// What the service needs besides the backend: the clock, the rule set switch of an incoming
// invitation and the analytics profile event. Tests replace them.
struct FriendHooks {
    std::function<int64_t()> nowMs;
    std::function<void(rules::RuleSet)> setRuleSet;
    std::function<void(const std::string& name, const std::string& value)> profileEvent;
};

// Keeps the friend list in step with the backend while the menus are shown and carries out every
// friend operation through the command queue. Each refresh derives the relation from the
// entry's tags and the presence from the friend's profile tags and raises one event per change.
// The service owns every entry; events hand out references to the map's entries, valid during
// the call. Broken preconditions throw the exceptions of backend/PlayFabExceptions.h.
// Main thread only.
class FriendService {
  public:
    FriendService(backend::PlayFabService& queue, backend::AccountService& account,
                  FriendDataSource& data, FriendHooks hooks = {});
    ~FriendService();
    FriendService(const FriendService&) = delete;
    FriendService& operator=(const FriendService&) = delete;

    static FriendService& Instance();
    static bool HasInstance();
    static void Install(std::unique_ptr<FriendService> service);

    // ---- Queries
    const std::map<std::string, Friend>& GetFriendList() const { return FriendData; }
    Friend* GetFriend(const std::string& id);
    bool IsFriend(const std::string& id) { return GetFriend(id) != nullptr; }
    bool HasFriend(const std::string& id) const { return FriendData.contains(id); }
    bool IsReady() const { return firstResult; }
    bool IsUpdating() const { return Runner.has_value(); }
    bool IsUpdateDone() const { return UpdateDone; }
    int OnlineCount() const;
    FriendDataQueue& DataQueue() { return dataQueue_; }

    // ---- Operations (results arrive through the events)
    void SearchByDisplayName(const std::string& name);
    void Add(const std::string& id, const std::string& name);
    void Remove(const std::string& id);
    void AcceptAdd(const std::string& id);
    void DeclineAdd(const std::string& id);
    void Invite(const std::string& id);
    void AcceptInvite(const std::string& id);
    void DeclineInvite(const std::string& id);
    void CancelAction(const std::string& id);
    void StartCancelRequest(Friend& entry);
    void StartUpdate();
    void StopUpdate();
    // One refresh now (the loop's pass); skipped while one is out.
    void RequestUpdate();

    // ---- Events (the flag is the second argument)
    engine::Event<Friend&, bool> OnSearch;
    engine::Event<Friend&, bool> OnAdd;
    engine::Event<Friend&, bool> OnAddError;
    engine::Event<Friend&, bool> OnAddAnswered;
    engine::Event<Friend&, bool> OnRemove;
    engine::Event<Friend&, bool> OnInvite;
    engine::Event<Friend&, bool> OnInviteError;
    engine::Event<Friend&, bool> OnInviteAnswered;
    engine::Event<Friend&> OnInviteAutoDecline;
    engine::Event<Friend&, bool> OnInviteCanceled;
    engine::Event<Friend&, bool> OnRequestAnswered;
    engine::Event<Friend&, bool> OnOnlineStateChanged;
    engine::Event<Friend&, bool> OnMatchStateChanged;
    engine::Event<Friend&> OnRequestReceived;
    engine::Event<Friend&> OnAdded;
    engine::Event<Friend&> OnInvited;
    engine::Event<Friend&> OnRemoved;
    engine::Event<> OnListUpdated;

    FriendSettings Settings;

  private:
    using Result = backend::PlayFabCommand::Result;
    using Done = std::function<void(Friend&, const Result&)>;
    using Failed = std::function<void(Friend&)>;

    // One answer to an incoming request or invitation.
    struct IncomingAnswer {
        FriendState required;
        const char* wrongStateLine;
        const char* function;
        FriendState next;
        engine::Event<Friend&, bool> FriendService::*answered;
        engine::Event<Friend&, bool> FriendService::*failed;
        bool accepted;
    };

    bool Validate(const std::string& id, bool mustBeFriend, bool mustNotBeFriend);
    void AnswerIncoming(const std::string& id, const IncomingAnswer& answer);
    // Sends the cloud function for the entry and routes its answer to `done` or `failed`;
    // an answer for an entry that left the list meanwhile is dropped.
    void Call(Friend& entry, const char* function, nlohmann::json parameter, Done done,
              Failed failed);
    void CallBool(Friend& entry, const char* function, std::function<void(Friend&)> done,
                  Failed failed);
    void SearchAnswered(const std::string& name, const Result& result);
    void SearchFailed(const std::string& name);
    void AddFailed(Friend& entry);
    void InviteAnswered(Friend& entry, const Result& result);
    void ParseUpdate(const backend::GetFriendsListResult& list);
    bool ParseEntry(const backend::FriendInfo& info, std::vector<std::string>& seen);
    void ApplyTransition(Friend& entry, FriendState stored, FriendState next, bool isNew,
                         const backend::FriendInfo& info);
    void ApplyPresenceOnly(Friend& entry, FriendState next, bool wasOnline, bool matchChanged);
    bool RemoveUnseen(const std::vector<std::string>& seen);
    void Loop();
    void AccountChanged(bool success);
    int64_t Now() const;

    backend::PlayFabService& queue_;
    backend::AccountService& account_;
    FriendHooks hooks_;
    std::map<std::string, Friend> FriendData;
    FriendDataQueue dataQueue_;
    std::optional<backend::FrameTimers::Id> Runner;
    bool firstResult = false;
    bool UpdateDone = true;
    std::string owner_;  // the account the list belongs to
    // Tells answers of the current account's requests from those of an earlier one.
    uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::Subscription login_;
};

}  // namespace social
