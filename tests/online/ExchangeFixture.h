#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MatchFixture.h"
#include "NetFixture.h"
#include "app/ServiceAdapters.h"
#include "backend/FrameTimersDriver.h"
#include "online/CasualNetService.h"
#include "online/OnlineMatchLink.h"

namespace online::testing {

using rules::Coords;
using rules::Players;

// Two players' match on the real board: the local game with the match service, the move
// exchange and the rules engine's link, against a fake server that answers every request the
// way the test set it up. The opponent is "OPP" and writes its turns in its own orientation.
class ExchangeFixture : public session::test::MatchFixture, public NetParts {
  protected:
    ExchangeFixture() {
        auto root = std::make_unique<engine::SceneObject>("Online");
        engine::SceneObject& object = runtime_.Scenes().Persistent().AddRoot(std::move(root));
        object.AddComponent<backend::FrameTimersDriver>(timers);
        exchange_ = &object.AddComponent<CasualNetService>(net);
        rules::Checkers::SetMatchLink(&link_);
    }
    ~ExchangeFixture() override { rules::Checkers::SetMatchLink(nullptr); }

    // The session with the real match service, in the main menu.
    void StartOnlineSession() {
        session::SessionServices services;
        auto board = std::make_unique<session::test::RecordingBoard>();
        board_ = board.get();
        services.board = std::move(board);
        auto popups = std::make_unique<session::test::FakeMatchPopups>();
        popups_ = popups.get();
        services.matchPopups = std::move(popups);
        services.match = std::make_unique<app::SessionMatch>(net, *exchange_);
        StartSession(std::move(services));
        mode_->SetRandomSource(ai::MakeRandomSource(42));
        Choose(rules::RuleSet::Brazilian, settings::ColorSelectionTypes::White);
        ReachMainMenu();
        Frames(1);
    }
    // Quick matchmaking up to the local game of a running match; `starter` moves first.
    void StartOnlineMatch(const std::string& starter) {
        StartOnlineSession();
        data_ = Records(StartRecords(starter));
        net.StartMatchmaking();
        ASSERT_TRUE(Serve([&] { return InState(States::Game) && mode_->GameInstance; }));
        ASSERT_TRUE(mode_->IsMultiplayer);
        ASSERT_TRUE(Serve([&] { return mode_->RunningAnimationTime <= 0.0f; }));
    }

    // Frames with the server answering, until the condition holds; false after `seconds`.
    bool Serve(const std::function<bool()>& done, double seconds = 60.0) {
        return RunUntil(
            [&] {
                Answer();
                return done();
            },
            seconds);
    }
    // Lets `seconds` of game time pass with the server answering.
    void ServeFor(double seconds) {
        const double end = runtime_.Time() + seconds;
        Serve([&] { return runtime_.Time() >= end; }, seconds + 1.0);
    }
    void Answer() {
        while (!transport.calls.empty()) {
            const std::string path = Next();
            if (path == "/Client/GetSharedGroupData") {
                Group(data_, {"ME", "OPP"});
            } else if (path == "/Client/GetPlayerProfile") {
                transport.Ok({{"PlayerProfile", {{"PlayerId", "OPP"}, {"DisplayName", "Rival"}}}});
            } else if (path == "/Match/CreateMatchmakingTicket") {
                transport.Ok({{"TicketId", "T1"}});
            } else if (path == "/Match/GetMatchmakingTicket") {
                transport.Ok({{"Status", "Matched"}, {"MatchId", "M1"}});
            } else {
                AnswerFunction();
            }
        }
    }
    void AnswerFunction() {
        const json call = Sent();
        functions_.push_back(call);
        const std::string name = call["FunctionName"];
        if (name == "MatchAction" && actionFails_)
            return transport.Fail(1039, "UnknownError", 500);
        const bool result = name == "MatchAction"    ? actionResult_
                            : name == "MatchTimeout" ? timeoutResult_
                                                     : true;
        Function({{"result", result}});
    }
    // The calls of one cloud function so far, their parameters.
    std::vector<json> Calls(const std::string& name) const {
        std::vector<json> calls;
        for (const json& call : functions_)
            if (call["FunctionName"] == name)
                calls.push_back(call["FunctionParameter"]);
        return calls;
    }

    // The opponent's turn as its phone writes it.
    void OpponentPlays(const std::string& source, const std::string& target) {
        Write({{"ActivePlayer", "OPP"}, {"Source", source}, {"Target", target}});
    }
    void Write(const std::map<std::string, std::string>& records) {
        stamp_ += 100;
        const json written = Records(records, stamp_);
        for (const auto& [key, value] : written.items())
            data_[key] = value;
    }

    void TapAt(Coords at) {
        if (session::Token* token = session::FindToken(at.X, at.Y))
            mode_->HandleInput(token->Object());
        else if (session::TokenSlot* slot = session::FindTokenSlot(at.X, at.Y))
            mode_->HandleInput(slot->Object());
    }
    // A local step by taps, once the board is still.
    void LocalPlays(Coords from, Coords to) {
        ASSERT_TRUE(Serve([&] {
            return mode_->RunningAnimationTime <= 0.0f &&
                   mode_->GameInstance->GetActivePlayer() == Players::Player2;
        }));
        if (!mode_->GameInstance->HasSelection())
            TapAt(from);
        TapAt(to);
    }
    Players OwnerAt(Coords at) const {
        const auto token = mode_->GameInstance->GetBoard().At(at.X, at.Y);
        return token && !token->IsEmpty() ? token->Owner : Players::None;
    }
    bool Shown(const std::string& popup) const {
        return std::find(popups_->shown.begin(), popups_->shown.end(), popup) !=
               popups_->shown.end();
    }

    CasualNetService* exchange_ = nullptr;
    OnlineMatchLink link_{net};
    json data_ = json::object();
    int stamp_ = 0;
    std::vector<json> functions_;
    bool actionResult_ = true;
    bool actionFails_ = false;
    bool timeoutResult_ = false;
};

}  // namespace online::testing
