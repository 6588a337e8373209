#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ServerFixture.h"
#include "match/Referee.h"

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

    // A friend function towards the target; its "result", or null when the call failed.
    nlohmann::json Friend(const Player& p, const std::string& name, const Player& target,
                          const std::string& ruleSet = "") {
        nlohmann::json parameter = {{"targetPlayerId", target.id}};
        if (!ruleSet.empty())
            parameter["ruleSet"] = ruleSet;
        return Result(p, name, parameter);
    }
    // The two become friends (when they are not yet), the inviter invites and the invitee
    // accepts: answers the friend match id "inviter:invitee" that may now be created.
    std::string Invited(const Player& inviter, const Player& invitee,
                        const std::string& ruleSet = "Brazilian") {
        if (Friend(inviter, "AddFriend", invitee) == true)
            EXPECT_EQ(Friend(invitee, "AcceptFriend", inviter), true);
        EXPECT_EQ(Friend(inviter, "InviteFriend", invitee, ruleSet), 1);
        EXPECT_EQ(Friend(invitee, "AcceptInvite", inviter), true);
        return inviter.id + ":" + invitee.id;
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

    // The text of a turn as its sender writes it: the second member sees the board turned round.
    static std::pair<std::string, std::string> TurnText(
        const std::vector<server::match::Step>& steps, bool mirrored) {
        std::string source, target;
        for (const auto& step : steps) {
            const char* joint = source.empty() ? "" : ";";
            source += joint + (mirrored ? server::match::Mirror(step.from) : step.from).ToString();
            target += joint + (mirrored ? server::match::Mirror(step.to) : step.to).ToString();
        }
        return {source, target};
    }

    struct Played {
        rules::GameEnd end = rules::GameEnd::Running;
        int turns = 0;
    };
    using TurnCheck = std::function<void(const Player& sender, const std::string& source,
                                         const std::string& target, const nlohmann::json& before)>;
    // The running Brazilian match of a_ (first member) and b_: both play the first legal turn
    // until the board decides it, followed on a copy as a_ sees it. After each accepted turn
    // check runs with the shared data read before it.
    Played PlayOut(const std::string& id, const std::string& starter, const TurnCheck& check = {}) {
        server::match::Position position{
            rules::Board::Initial(),
            starter == a_.id ? rules::Players::Player2 : rules::Players::Player1, 0};
        Played played;
        while (played.end == rules::GameEnd::Running && played.turns < 400) {
            const auto legal = rules::LegalTurns(position, rules::RuleSet::Brazilian);
            EXPECT_FALSE(legal.empty());
            if (legal.empty())
                break;
            const bool first = position.toMove == rules::Players::Player2;
            const Player& sender = first ? a_ : b_;
            const auto [source, target] = TurnText(legal.front(), !first);
            auto before = check ? Group(a_, id)["Data"] : nlohmann::json();
            EXPECT_TRUE(Action(sender, id, source, target)) << "turn " << played.turns;
            if (check)
                check(sender, source, target, before);
            auto result = server::match::ApplyTurn(position, rules::RuleSet::Brazilian,
                                                   legal.front(), kEmptyTurnLimit);
            EXPECT_TRUE(result);
            if (!result)
                break;
            position = result->next;
            played.end = result->end;
            ++played.turns;
        }
        return played;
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
