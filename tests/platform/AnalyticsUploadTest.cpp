/*
 * Runs the analytics uploader against a local HTTP server and checks that events survive failures
 * and are stored once. Record hands events to the uploader; Pump then plays the frame loop, in
 * which Update moves the uploader's clock and Drain lets HTTP answers be handled on the test's
 * thread. Progress is read from the captured log lines, the result from the server's database. The
 * fixture logs in before a case makes calls fail or clears the ticket.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "Server.h"
#include "analytics/AnalyticsApi.h"
#include "engine/Dispatcher.h"
#include "engine/Log.h"
#include "engine/net/HttpClient.h"
#include "platform/AnalyticsUploader.h"
#include "store/Store.h"

namespace platform {
namespace {

using nlohmann::json;

// A real server, one logged-in player, and the uploader on the test's own dispatcher.
class AnalyticsUploadTest : public ::testing::Test {
  protected:
    // The log callback appends to lines_, so lines_ is declared before logs_ and outlives it.
    // Other log output is filtered out and cannot satisfy Logged by accident.
    AnalyticsUploadTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("analytics-upload-" + std::to_string(std::random_device{}()))),
          logs_([this](engine::LogLevel, std::string_view line) {
              if (line.rfind("[Analytics]", 0) == 0)
                  lines_.emplace_back(line);
          }) {
        std::filesystem::create_directories(dir_ / "client");
        server::ServerOptions options;
        options.database = dir_ / "server.db";
        options.threads = 1;
        server_ = std::make_unique<server::Server>(options);
        server_->Start();
        ticket_ = Login();
    }
    ~AnalyticsUploadTest() override {
        // The server goes first because its database file lies in the directory removed next.
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string Login() {
        engine::HttpRequest request;
        request.method = "POST";
        request.url = server_->Url() + "/Client/LoginWithAndroidDeviceID";
        request.headers = {{"Content-Type", "application/json"}};
        request.body = R"({"AndroidDeviceId": "upload-test", "CreateAccount": true})";
        const auto answer = engine::HttpClient::SendBlocking(request);
        return json::parse(answer.body)["data"]["SessionTicket"];
    }
    std::unique_ptr<AnalyticsUploader> Uploader() {
        UploadSettings settings;
        settings.serverUrl = server_->Url();
        // The lambda reads ticket_ when it is called, so a case changes the login just by
        // assigning the member.
        settings.ticket = [this] { return ticket_; };
        // A small limit makes the split visible: three events go as two and one.
        settings.batchEvents = 2;
        return std::make_unique<AnalyticsUploader>(dir_ / "client", settings, http_);
    }
    // Frames of `dt` seconds until the condition holds; false after ten real seconds.
    bool Pump(AnalyticsUploader& uploader, const std::function<bool()>& done, double dt = 1.0) {
        // The limit is real time while dt is pretended time. A frame of 1.0 sleeps one
        // millisecond, so retry intervals pass quickly and a hang still ends.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            uploader.Update(dt);
            dispatcher_.Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::int64_t StoredToday() {
        // Opens the server's database file a second time while the server runs, and adds up
        // today's counts over all event names.
        auto store = server::store::OpenSqliteStore((dir_ / "server.db").string(), 1);
        std::int64_t total = 0;
        for (auto& [name, count] :
             store->AnalyticsSummary(server::analytics::DayOf(std::time(nullptr))))
            total += count;
        return total;
    }

    std::filesystem::path dir_;
    std::vector<std::string> lines_;
    engine::LogSinkScope logs_;
    std::unique_ptr<server::Server> server_;
    std::string ticket_;
    engine::Dispatcher dispatcher_;
    engine::HttpClient http_{dispatcher_};
};

TEST_F(AnalyticsUploadTest, EventsKeptThroughAFailedSendArriveOnce) {
    auto uploader = Uploader();
    for (int i = 0; i < 3; ++i)
        uploader->Record("game_start_1_Singleplayer", {{"difficulty", 1}});
    // The login is already done, so the one failing call is the first upload.
    server_->FailNextCalls(1);
    ASSERT_TRUE(Pump(*uploader, [&] { return Logged("Send failed"); }));
    EXPECT_EQ(StoredToday(), 0);
    // The retry waits its interval, then both batches go.
    ASSERT_TRUE(Pump(
        *uploader, [&] { return Logged("Sent 1 events"); }, 5.0));
    // The single event is the last of three, so the batch of two must have been logged as well.
    EXPECT_TRUE(Logged("Sent 2 events"));
    ASSERT_TRUE(Pump(*uploader, [&] { return uploader->Idle(); }));
    EXPECT_EQ(StoredToday(), 3);
}

TEST_F(AnalyticsUploadTest, ABatchSentBeforeACrashIsNotStoredTwice) {
    {
        // The last run sent a batch and ended before the answer was committed.
        AnalyticsQueue queue(dir_ / "client");
        queue.Append({{{"EventName", "game_win_1_Quickmatch_en"}, {"Timestamp", 1}},
                      {{"EventName", "game_win_1_Quickmatch_en"}, {"Timestamp", 2}}});
        // Takes the same two events the uploader will take with its limit of 2, and leaves them
        // uncommitted. The queue is gone before the uploader opens the directory.
        auto batch = queue.NextBatch(2);
        engine::HttpRequest request;
        request.method = "POST";
        request.url = server_->Url() + "/Event/WriteEvents";
        request.headers = {{"Content-Type", "application/json"}, {"X-Authorization", ticket_}};
        request.body = json{{"BatchId", batch->id}, {"Events", batch->events}}.dump();
        ASSERT_EQ(engine::HttpClient::SendBlocking(request).status, 200);
    }
    auto uploader = Uploader();
    // The uploader sends the batch again and logs it as sent, but the total stays 2 and not 4,
    // because the server already has that id.
    ASSERT_TRUE(Pump(*uploader, [&] { return Logged("Sent 2 events"); }));
    ASSERT_TRUE(Pump(*uploader, [&] { return uploader->Idle(); }));
    EXPECT_EQ(StoredToday(), 2);
}

TEST_F(AnalyticsUploadTest, WithoutALoginTheEventsStayOnDisk) {
    ticket_.clear();
    {
        auto uploader = Uploader();
        uploader->Record("matchmaking_started", json::object());
        // Without a ticket, Idle must still become true with the event unsent, or this wait would
        // run into its limit.
        ASSERT_TRUE(Pump(*uploader, [&] { return uploader->Idle(); }));
        // Ends with an event still in memory: it is written on the way out.
        uploader->Record("matchmaking_stopped", json::object());
    }
    EXPECT_EQ(StoredToday(), 0);
    ticket_ = Login();
    auto uploader = Uploader();
    // One batch of two shows that both events came back from disk: the one recorded before the
    // idle wait and the one written at destruction.
    ASSERT_TRUE(Pump(*uploader, [&] { return Logged("Sent 2 events"); }));
    EXPECT_EQ(StoredToday(), 2);
}

}  // namespace
}  // namespace platform
