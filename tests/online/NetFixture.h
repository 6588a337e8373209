/*
 * Runs the match service against a fake transport and hand-driven timers, so a test decides when a
 * request is answered and how much time passes. Construction logs in first and then subscribes a
 * recorder to the service's events, so nothing from the login is recorded. A test makes a call,
 * reads the waiting request, answers it and steps the timers to the next one. The longer helpers
 * chain these steps up to a prepared or running match.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FakeTitleService.h"
#include "backend/AccountService.h"
#include "backend/DeviceIdProvider.h"
#include "online/PlayNetService.h"

namespace online::testing {

using nlohmann::json;

// The enum value is the index, so the table must keep the order of MatchmakingStates. The texts
// end up in the recorded events, as in "mm:Timout".
inline const char* StateName(MatchmakingStates state) {
    static const char* names[] = {"None",   "Searching",  "Found", "Timout",
                                  "Failed", "StopFailed", "Aboard"};
    return names[static_cast<int>(state)];
}

// A shared-data record set: key -> value, every record written at `stamp` (milliseconds of
// one minute of the test day).
inline json Records(const std::map<std::string, std::string>& values, int stamp = 0) {
    char time[32];
    // The stamp is split into seconds and milliseconds: 500 gives second 00 with the fraction
    // .500. It must stay within 0 to 59999 to remain inside the minute.
    std::snprintf(time, sizeof time, "2026-12-24T17:00:%02d.%03dZ", stamp / 1000, stamp % 1000);
    json data = json::object();
    for (const auto& [key, value] : values)
        data[key] = {{"Value", value}, {"LastUpdated", time}, {"LastUpdatedBy", "server"}};
    return data;
}

// The start records the server writes once both players prepared the match.
inline std::map<std::string, std::string> StartRecords(const std::string& starter) {
    return {
        {"StartPlayer", starter}, {"ActivePlayer", starter}, {"Source", "0/0"}, {"Target", "0/0"}};
}

// The match service over the queue and the fake transport, logged in as "ME". Every event it
// raises is written to `events` ("mm:Searching", "match:Running", "data", "action:true", ...).
struct NetParts {
    backend::testing::LogCapture log;
    // The order of the members matters: they are built from ones declared above them, as api from
    // the transport's sender and net from service and accounts.
    backend::testing::FakeTransport transport;
    backend::FrameTimers timers;
    backend::HttpPlayFabApi api{{"http://title.test", "T1TLE", std::chrono::milliseconds(5000)},
                                transport.Sender()};
    backend::PlayFabService service{api, timers};
    backend::FixedDeviceId device{{"dev-1", "Desk", "Linux"}};
    backend::testing::FakeDialogs dialogs;
    backend::AccountService accounts{service, device, dialogs};
    PlayNetService net{service, accounts};
    std::vector<std::string> events;
    // Declared last, so the subscriptions go before the events list and the service they are tied
    // to.
    std::vector<engine::Subscription> subs;

    NetParts() {
        accounts.Login();
        transport.Ok(
            {{"PlayFabId", "ME"},
             {"SessionTicket", "ticket-ME"},
             {"EntityToken", {{"Entity", {{"Id", "E-ME"}, {"Type", "title_player_account"}}}}},
             {"InfoResultPayload",
              {{"AccountInfo", {{"PlayFabId", "ME"}}},
               {"PlayerProfile", {{"PlayerId", "ME"}, {"DisplayName", "Me"}}}}}});
        auto note = [this](std::string text) { events.push_back(std::move(text)); };
        subs.push_back(net.OnMatchmakingStateChanged.Subscribe(
            [note](MatchmakingStates s) { note(std::string("mm:") + StateName(s)); }));
        subs.push_back(net.OnMatchStateChanged.Subscribe(
            [note](MatchStates s) { note(std::string("match:") + MatchStateName(s)); }));
        subs.push_back(
            net.OnMatchDataChanged.Subscribe([note](const SharedData&) { note("data"); }));
        subs.push_back(net.OnActionSubmitted.Subscribe(
            [note](bool ok) { note(ok ? "action:true" : "action:false"); }));
        subs.push_back(net.OnTimeoutSubmitted.Subscribe(
            [note](bool ok) { note(ok ? "timeout:true" : "timeout:false"); }));
        subs.push_back(
            net.OnEnemyKnown.Subscribe([note](const std::string& id, const std::string& name) {
                note("enemy:" + id + "/" + name);
            }));
        subs.push_back(net.OnFriendMatchTimeout.Subscribe([note] { note("friend-timeout"); }));
    }

    void Advance(double seconds) {
        // The small margin absorbs rounding in the sum, so that 0.1 s takes two steps of 0.05 and
        // not a third.
        for (double t = 0; t < seconds - 1e-9; t += kStep)
            timers.Update(kStep);
    }
    // Simulated seconds until the next request goes out; `limit` when none does.
    double UntilRequest(double limit = 60.0) {
        double t = 0.0;
        // A request that is already waiting gives 0, so the last one must be answered before a
        // pause is measured.
        while (transport.calls.empty() && t < limit) {
            timers.Update(kStep);
            t += kStep;
        }
        return t;
    }
    std::string Next() { return transport.NextPath(); }
    json Sent() { return transport.Next().Body(); }
    void Function(const json& result) { transport.Ok({{"FunctionResult", result}}); }
    void Group(const json& data, std::vector<std::string> members = {}) {
        transport.Ok({{"Data", data}, {"Members", members}});
    }

    void Search() {
        net.StartMatchmaking();
        transport.Ok({{"TicketId", "T1"}});
    }
    // From the start of matchmaking to the prepared match waiting for its data.
    void PrepareQuickMatch() {
        Search();
        UntilRequest();
        // The match answer sends the prepare call at once, so the next answer needs no timer step
        // in between.
        transport.Ok({{"Status", "Matched"}, {"MatchId", "M1"}});
        Function({{"result", true}});
    }
    // From the start of matchmaking to a running match against "OPP" ("Rival").
    void RunMatch(const std::string& starter = "ME") {
        PrepareQuickMatch();
        Group(Records(StartRecords(starter)), {"ME", "OPP"});
        transport.Ok({{"PlayerProfile", {{"PlayerId", "OPP"}, {"DisplayName", "Rival"}}}});
        UntilRequest();
        Group(Records(StartRecords(starter)));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(net.IsMatchActive());
        events.clear();
    }

    static constexpr double kStep = 0.05;
};

struct NetFixture : ::testing::Test, NetParts {
    // The switch is static and outlives the fixture, so the destructor has to turn it on again.
    NetFixture() { engine::Log::SetStderr(false); }
    ~NetFixture() override { engine::Log::SetStderr(true); }
};

}  // namespace online::testing
