#pragma once

#include <string>
#include <thread>

#include "ServerFixture.h"

namespace servertest {

// A logged-in player of the match tests.
struct Player {
    std::string ticket;
    std::string id;
    nlohmann::json entity;
};

// A server with short turns and a short draw limit, and the calls of an online match.
class MatchTest : public ServerTest {
  protected:
    static constexpr double kTurnSeconds = 0.6;
    static constexpr double kGraceSeconds = 0.3;
    static constexpr int kEmptyTurnLimit = 4;

    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.turnSeconds = kTurnSeconds;
        o.turnGraceSeconds = kGraceSeconds;
        o.emptyMoveLimit = kEmptyTurnLimit;
        return o;
    }

    Player Login(const std::string& device) {
        auto data = DeviceLogin(device);
        return {data["SessionTicket"], data["PlayFabId"], data["EntityToken"]["Entity"]};
    }

    Reply CreateTicket(const Player& p, const std::string& queue = "LiveQueue001",
                       int giveUp = 30) {
        return Client().Post("/Match/CreateMatchmakingTicket",
                             {{"Creator", {{"Entity", p.entity}}},
                              {"GiveUpAfterSeconds", giveUp},
                              {"QueueName", queue}},
                             p.ticket);
    }
    std::string TicketOf(const Player& p, const std::string& queue = "LiveQueue001",
                         int giveUp = 30) {
        auto r = CreateTicket(p, queue, giveUp);
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["data"].value("TicketId", "");
    }
    nlohmann::json GetTicket(const Player& p, const std::string& id,
                             const std::string& queue = "LiveQueue001") {
        auto r = Client().Post("/Match/GetMatchmakingTicket",
                               {{"TicketId", id}, {"QueueName", queue}, {"EscapeObject", false}},
                               p.ticket);
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["data"];
    }
    Reply CancelTicket(const Player& p, const std::string& id,
                       const std::string& queue = "LiveQueue001") {
        return Client().Post("/Match/CancelMatchmakingTicket",
                             {{"TicketId", id}, {"QueueName", queue}}, p.ticket);
    }

    Reply GroupReply(const Player& p, const std::string& group, bool members = true) {
        return Client().Post("/Client/GetSharedGroupData",
                             {{"SharedGroupId", group}, {"GetMembers", members}}, p.ticket);
    }
    nlohmann::json Group(const Player& p, const std::string& group) {
        auto r = GroupReply(p, group);
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["data"];
    }

    Reply Function(const Player& p, const std::string& name, const nlohmann::json& parameter) {
        return Client().Post("/CloudScript/ExecuteFunction",
                             {{"FunctionName", name}, {"FunctionParameter", parameter}}, p.ticket);
    }
    // The function's "result", or null when the call failed.
    nlohmann::json Result(const Player& p, const std::string& name,
                          const nlohmann::json& parameter) {
        auto r = Function(p, name, parameter);
        if (r.status != 200u)
            return nullptr;
        return r.Json()["data"]["FunctionResult"]["result"];
    }
    bool Prepare(const Player& p, const std::string& match) {
        return Result(p, "PrepareMatchSafe", {{"MatchID", match}}) == true;
    }
    bool Action(const Player& p, const std::string& match, const std::string& source,
                const std::string& target) {
        return Result(p, "MatchAction",
                      {{"MatchID", match}, {"Source", source}, {"Target", target}}) == true;
    }

    // Two players matched through the Brazilian queue, the older ticket first.
    std::string Matched(const Player& first, const Player& second) {
        auto a = TicketOf(first);
        auto b = TicketOf(second);
        auto id = GetTicket(first, a).value("MatchId", "");
        EXPECT_EQ(GetTicket(second, b).value("MatchId", ""), id);
        return id;
    }
    // A matched and prepared match.
    std::string Running(const Player& first, const Player& second) {
        auto id = Matched(first, second);
        EXPECT_TRUE(Prepare(first, id));
        EXPECT_TRUE(Prepare(second, id));
        return id;
    }

    void SetUp() override {
        ServerTest::SetUp();
        a_ = Login("device-a");
        b_ = Login("device-b");
        c_ = Login("device-c");
    }

    Player a_, b_, c_;
};

}  // namespace servertest
