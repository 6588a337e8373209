// The game's queue sends a request id with each call and the same one when it runs a command
// again, so a write whose answer was lost on the way is applied once.
#include <gtest/gtest.h>

#include "EmbeddedServer.h"
#include "backend/CastHelper.h"
#include "backend/CloudScriptCommands.h"
#include "backend/HttpPlayFabApi.h"
#include "backend/PlayFabService.h"

namespace backend::testing {
namespace {

// A game's client stack whose transport can lose the answer of the next call: the call reaches
// the server and is applied, but the game hears nothing, as when a connection breaks.
class RequestIds : public ::testing::Test {
  protected:
    struct Game {
        Game(RequestIds& owner)
            : api({owner.server->Url(), "", std::chrono::milliseconds(5000)},
                  [this, &owner](engine::HttpRequest request, engine::HttpClient::Completion done) {
                      Sent(owner, std::move(request), std::move(done));
                  }),
              queue(api, owner.timers) {}

        void Sent(RequestIds& owner, engine::HttpRequest request,
                  engine::HttpClient::Completion done) {
            std::string id;
            for (auto& [name, value] : request.headers)
                if (name == "X-Request-Id")
                    id = value;
            ids.push_back(id);
            bool lose = loseNext;
            loseNext = false;
            SendThrough (*owner.http)(std::move(request),
                                      [lose, done = std::move(done)](engine::HttpResponse r) {
                                          if (lose) {
                                              r = engine::HttpResponse{};
                                              r.error = "connection reset";
                                          }
                                          done(std::move(r));
                                      });
        }

        HttpPlayFabApi api;
        PlayFabService queue;
        std::vector<std::string> ids;
        bool loseNext = false;
    };

    Game& LoggedIn(const std::string& device) {
        games.push_back(std::make_unique<Game>(*this));
        Game& game = *games.back();
        bool done = false;
        LoginWithAndroidDeviceIDRequest login;
        login.AndroidDeviceId = device;
        login.CreateAccount = true;
        game.api.LoginWithAndroidDeviceID(
            login, [&](auto) { done = true; }, [&](auto) { done = true; });
        EXPECT_TRUE(testsupport::PumpUntil(dispatcher, [&] { return done; }));
        EXPECT_TRUE(game.api.GetAuthenticationContext().IsClientLoggedIn());
        return game;
    }

    // Runs the cloud function to its outcome; answers its result, none on a final failure.
    std::optional<bool> Call(Game& game, const std::string& function, const nlohmann::json& p) {
        auto command = std::make_shared<CloudScript>();
        command->MethodName = function;
        command->MethodParameter = p;
        std::optional<bool> result;
        bool finished = false;
        command->UserSuccess = [&](const PlayFabCommand::Result& r) {
            result = CastHelper::GetResult(r, "result");
            finished = true;
        };
        command->UserErrorCallback = [&](const PlayFabError&, bool retry) { finished = !retry; };
        game.queue.Request(command);
        EXPECT_TRUE(testsupport::PumpUntil(
            dispatcher, [&] { return finished; }, [this] { timers.Update(0.25); }));
        return result;
    }

    testsupport::QuietStderr quiet;
    testsupport::EmbeddedServer server{"checkers-request-id-test"};
    engine::Dispatcher dispatcher;
    std::unique_ptr<engine::HttpClient> http = std::make_unique<engine::HttpClient>(dispatcher);
    FrameTimers timers;
    std::vector<std::unique_ptr<Game>> games;

    void TearDown() override {
        games.clear();
        http.reset();
    }
};

TEST_F(RequestIds, ACommandRunAgainAfterALostAnswerSendsItsIdAgainAndIsAppliedOnce) {
    Game& a = LoggedIn("device-a");
    Game& b = LoggedIn("device-b");
    const nlohmann::json toB = {{"targetPlayerId", b.api.GetAuthenticationContext().PlayFabId}};
    a.ids.clear();
    a.loseNext = true;
    // The request was applied on the first attempt; applied again it would answer false.
    EXPECT_EQ(Call(a, "AddFriend", toB), std::optional<bool>(true));
    ASSERT_EQ(a.ids.size(), 2u);
    EXPECT_FALSE(a.ids[0].empty());
    EXPECT_EQ(a.ids[1], a.ids[0]);
    // A new command is a new request: applied on its own, with its own id.
    EXPECT_EQ(Call(a, "AddFriend", toB), std::optional<bool>(false));
    ASSERT_EQ(a.ids.size(), 3u);
    EXPECT_NE(a.ids[2], a.ids[0]);
}

}  // namespace
}  // namespace backend::testing
