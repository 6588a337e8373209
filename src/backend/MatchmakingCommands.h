#pragma once

#include <string>

#include "backend/PlayFabCommand.h"

// Matchmaking tickets and the shared data of a match. The queue name is read when the command
// runs, so it follows the rule set active at that moment.
namespace backend {

class AddTicket : public PlayFabCommand {
  public:
    AddTicket() { Priority = ExecutionPriority::High; }
    std::string EntityId;
    std::string EntityType;
    std::string_view ClassName() const override { return "AddTicket"; }
    void Execute() override;
};

class GetTicket : public PlayFabCommand {
  public:
    GetTicket() {
        Limit = QueueLimits::Single;
        Priority = ExecutionPriority::High;
    }
    std::string TicketID;
    std::string_view ClassName() const override { return "GetTicket"; }
    void Execute() override;
};

class RemoveTicket : public PlayFabCommand {
  public:
    RemoveTicket() { Priority = ExecutionPriority::High; }
    std::string TicketId;
    std::string_view ClassName() const override { return "RemoveTicket"; }
    void Execute() override;
};

class GetData : public PlayFabCommand {
  public:
    GetData() { Priority = ExecutionPriority::High; }
    std::string SharedGroupId;
    bool ReturnMembers = false;
    std::string_view ClassName() const override { return "GetData"; }
    void Execute() override;
};

}  // namespace backend
