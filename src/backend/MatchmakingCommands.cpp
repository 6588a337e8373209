/*
 * Sends the matchmaking and shared-data requests of four commands, with the outcome going to the
 * handlers made by Succeeded and Failed.
 */
#include "backend/MatchmakingCommands.h"

#include "backend/PlayFabApi.h"
#include "backend/PlayFabService.h"

namespace backend {

void AddTicket::Execute() {
    CreateMatchmakingTicketRequest request;
    request.Creator = {EntityId, EntityType};
    request.GiveUpAfterSeconds = 30;
    request.QueueName = Service().GetQueueName();
    Api().CreateMatchmakingTicket(request, Succeeded<CreateMatchmakingTicketResult>(), Failed());
}

void GetTicket::Execute() {
    Api().GetMatchmakingTicket({TicketID, Service().GetQueueName(), false},
                               Succeeded<GetMatchmakingTicketResult>(), Failed());
}

void RemoveTicket::Execute() {
    // The values follow the field order of the request: queue first here, ticket first in
    // GetTicket. Swapped strings would still compile.
    Api().CancelMatchmakingTicket({Service().GetQueueName(), TicketId}, Succeeded<EmptyResult>(),
                                  Failed());
}

void GetData::Execute() {
    Api().GetSharedGroupData({SharedGroupId, ReturnMembers}, Succeeded<GetSharedGroupDataResult>(),
                             Failed());
}

}  // namespace backend
