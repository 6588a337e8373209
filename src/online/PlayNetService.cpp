// The service's set-up, its checks and polling, and matchmaking up to the found match.
#include "online/PlayNetService.h"

#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/MatchmakingCommands.h"
#include "backend/PlayFabExceptions.h"
#include "backend/PlayFabService.h"
#include "engine/Log.h"

namespace online {
namespace {

// The one slot behind Instance, HasInstance and Install. Being a local static, it is built on
// first use and lives until the program exits.
std::unique_ptr<PlayNetService>& Installed() {
    static std::unique_ptr<PlayNetService> instance;
    return instance;
}

}  // namespace

const char* MatchStateName(MatchStates state) {
    switch (state) {
        case MatchStates::None:
            return "None";
        case MatchStates::Preparing:
            return "Preparing";
        case MatchStates::Waiting:
            return "Waiting";
        case MatchStates::Running:
            return "Running";
        case MatchStates::Failed:
            return "Failed";
        case MatchStates::Leaved:
            return "Leaved";
    }
    // Reached only by a value outside the enumerators, such as a cast number.
    return "None";
}

// Both arguments are kept as references, and the timers belong to the queue, so queue and account
// must outlive the service.
PlayNetService::PlayNetService(backend::PlayFabService& queue,
                               const backend::AccountService& account)
    : queue_(queue), timers_(queue.Timers()), account_(account) {}

// The poll's timer callback holds a plain this without the alive_ token, so it has to be cancelled
// here. Answers still under way are stopped by the token instead.
PlayNetService::~PlayNetService() {
    if (ActiveRoutine)
        timers_.Cancel(*ActiveRoutine);
}

// Dereferences the slot unchecked: call it only while HasInstance is true.
PlayNetService& PlayNetService::Instance() {
    return *Installed();
}

bool PlayNetService::HasInstance() {
    return Installed() != nullptr;
}

// Destroys the service installed before, which ends references taken from Instance. A null pointer
// leaves none installed.
void PlayNetService::Install(std::unique_ptr<PlayNetService> service) {
    Installed() = std::move(service);
}

std::string PlayNetService::OwnPlayFabId() const {
    return account_.GetPlayfabId().value_or("");
}

void PlayNetService::CheckLogin(const char* message) const {
    if (!account_.IsLoggedIn())
        throw backend::NotLoggedinException(message);
}

// The state is tested besides the request because a search or match can be under way in either;
// Reset clears both, after which a new start passes.
void PlayNetService::CheckIdle() const {
    CheckLogin("Cant use matchmaking without account");
    if (HasActiveRequest() || MatchmakingState != MatchmakingStates::None)
        throw backend::ActiveRequestException("active process");
}

void PlayNetService::CheckRunning(const char* message) const {
    if (!ActiveRequest || ActiveID.empty() || MatchState != MatchStates::Running)
        throw backend::NoMatchException(message);
}

// The generation is taken when the handlers are filled, not when the command is sent. A command
// filled at generation 4 is ignored once Reset has made it 5, however often it was queued before.
void PlayNetService::Handle(backend::PlayFabCommand& command, Success success, Failure failure) {
    const uint64_t generation = generation_;
    std::weak_ptr<const char> alive = alive_;
    command.UserSuccess = [this, alive, generation, success](const Result& result) {
        // The order matters: generation_ is a member and may be read only once the token has shown
        // that the service still exists.
        if (!alive.expired() && generation == generation_)
            (this->*success)(result);
    };
    command.UserErrorCallback = [this, alive, generation, failure](
                                    const backend::PlayFabError& error, bool retry) {
        if (!alive.expired() && generation == generation_)
            (this->*failure)(error, retry);
    };
}

void PlayNetService::Send(const Command& command, Success success, Failure failure) {
    Handle(*command, success, failure);
    queue_.Request(command);
}

// Cancelling the earlier timer first keeps at most one poll scheduled. The timer queues the same
// ActiveRequest object again, with the handlers it was given once; the handler of its answer then
// asks for the next wait.
void PlayNetService::DelayedRequesting(double wait) {
    if (ActiveRoutine)
        timers_.Cancel(*ActiveRoutine);
    ActiveRoutine = timers_.After(wait, [this] {
        // A reset meanwhile took the id or the command: the poll ends here.
        if (ActiveID.empty() || !ActiveRequest) {
            ActiveRoutine.reset();
            return;
        }
        queue_.Request(ActiveRequest);
    });
}

void PlayNetService::SetMatchmaking(MatchmakingStates state) {
    // Stored before the event is raised, so a listener that asks for the state sees the new one.
    MatchmakingState = state;
    OnMatchmakingStateChanged.Raise(state);
}

void PlayNetService::SetMatch(MatchStates state) {
    MatchState = state;
    OnMatchStateChanged.Raise(state);
}

// Clears the search and match but keeps LastMatchId, which FetchRecord needs afterwards, and the
// opponent's name and id. It raises no matchmaking event; callers raise their own once it returns.
void PlayNetService::Reset() {
    // From here on, answers to commands filled earlier by Handle are stale.
    ++generation_;
    MatchmakingState = MatchmakingStates::None;
    MatchState = MatchStates::None;
    ActiveID.clear();
    ActiveRequest.reset();
    if (ActiveRoutine)
        timers_.Cancel(*ActiveRoutine);
    ActiveRoutine.reset();
    Data.clear();
    sourceStorage.clear();
    targetStorage.clear();
    gameWinner_.Reset();
    gameEnd_.Reset();
    // Listeners are told Leaved while GetMatchState already returns None. It comes last so that
    // they find the service idle.
    OnMatchStateChanged.Raise(MatchStates::Leaved);
}

void PlayNetService::StartMatchmaking() {
    CheckIdle();
    friendGame = false;
    auto ticket = std::make_shared<backend::AddTicket>();
    // Read only after CheckIdle has made sure of a login.
    const auto& login = *account_.GetData();
    ticket->EntityId = login.GetEntityID();
    ticket->EntityType = login.GetEntityType();
    // Until the ticket exists its creation is the request in progress.
    ActiveRequest = ticket;
    Send(ticket, &PlayNetService::TicketCreated, &PlayNetService::MatchmakingFailed);
}

// Replaces the creation command in ActiveRequest with one poll command that serves the whole
// search. The first poll goes out after 6 seconds, later ones 5 seconds after the answer before.
void PlayNetService::TicketCreated(const Result& result) {
    const auto created = backend::CastHelper::Get<backend::CreateMatchmakingTicketResult>(result);
    engine::Log::Info("Matchmaking started");
    ActiveID = created ? created->TicketId : std::string();
    SetMatchmaking(MatchmakingStates::Searching);
    auto poll = std::make_shared<backend::GetTicket>();
    poll->TicketID = ActiveID;
    // Handle and not Send: the handlers are set now, but the timer does the sending.
    Handle(*poll, &PlayNetService::TicketStatus, &PlayNetService::MatchmakingFailed);
    ActiveRequest = poll;
    DelayedRequesting(kFirstTicketPoll);
}

void PlayNetService::TicketStatus(const Result& result) {
    const auto ticket = backend::CastHelper::Get<backend::GetMatchmakingTicketResult>(result);
    const std::string status = ticket ? ticket->Status : std::string();
    if (status == "Canceled") {
        engine::Log::Info("Matchmaking was canceled by server");
        // Reset comes before the event, so a listener to Timout can start a new search at once.
        Reset();
        OnMatchmakingStateChanged.Raise(MatchmakingStates::Timout);
        return;
    }
    if (MatchmakingState == MatchmakingStates::None ||
        MatchmakingState == MatchmakingStates::Aboard) {
        ActiveRoutine.reset();
        return;
    }
    // Any other status, also the empty one of a missing result, means asking again. Past this
    // point ticket is not null, since "Matched" can only have come from it.
    if (status != "Matched") {
        DelayedRequesting(kTicketPoll);
        return;
    }
    if (!ticket->MatchId || ticket->MatchId->empty()) {
        engine::Log::Error("Matched ticket without a match id");
        // With retry false this takes the final path; the empty error is not read there.
        MatchmakingFailed({}, false);
        return;
    }
    engine::Log::Info("Match found");
    SetMatchmaking(MatchmakingStates::Found);
    PrepareMatch(*ticket->MatchId);
}

void PlayNetService::MatchmakingFailed(const backend::PlayFabError&, bool retry) {
    // Nothing is reset, so the generation stays the same and the answer to the next try is still
    // accepted.
    if (retry) {
        engine::Log::Info("Matchmaking failed -> retry");
        return;
    }
    engine::Log::Error("Failed matchmaking END");
    Reset();
    OnMatchmakingStateChanged.Raise(MatchmakingStates::Failed);
}

// Skips the ticket and goes straight to Found. Both checks come before the first change, so a
// throw leaves the service as it was.
void PlayNetService::StartFriendMatch(const std::string& ID) {
    CheckIdle();
    if (ID.empty())
        throw backend::ArgumentException("Parameter is null|empty", "ID");
    friendGame = true;
    SetMatchmaking(MatchmakingStates::Found);
    PrepareMatch(ID);
}

void PlayNetService::StopMatchmaking() {
    CheckLogin("Cant use matchmaking without account");
    // While the ticket is still being created ActiveID is empty and the state is not yet
    // Searching, so a stop is refused until TicketCreated has run.
    if (ActiveID.empty() || !ActiveRequest || MatchmakingState != MatchmakingStates::Searching)
        throw backend::NotActiveException("Matchmaking is not active");
    auto cancel = std::make_shared<backend::RemoveTicket>();
    cancel->TicketId = ActiveID;
    // The cancel command is not put into ActiveRequest: the ticket polls continue until its answer
    // arrives.
    Send(cancel, &PlayNetService::Canceled, &PlayNetService::CancelFailed);
}

void PlayNetService::Canceled(const Result&) {
    engine::Log::Info("Canceled Matchmaking");
    // Ends the polls and makes a poll answer still under way stale, so it cannot start a match any
    // more.
    Reset();
    OnMatchmakingStateChanged.Raise(MatchmakingStates::Aboard);
}

void PlayNetService::CancelFailed(const backend::PlayFabError& error, bool retry) {
    if (retry)
        return;
    engine::Log::Error("Failed to cancel matchmaking");
    // Only the event is raised and MatchmakingState stays untouched, as TicketStatus would end the
    // polling if it were Aboard.
    if (error.Error == backend::PlayFabErrorCode::MatchmakingTicketAlreadyCompleted) {
        // Already matched: the polls go on and the match starts.
        OnMatchmakingStateChanged.Raise(MatchmakingStates::StopFailed);
        return;
    }
    // The popup goes with Aboard, so the search it showed must stop as well.
    Reset();
    OnMatchmakingStateChanged.Raise(MatchmakingStates::Aboard);
}

}  // namespace online
