/*
 * Doubles for the surroundings of the client stack: a transport that holds requests, dialogs and a
 * log sink that record what reaches them, and a fixture that joins the api and the queue to them.
 * A request sent by the api lands in `calls` and its path in `sent`; the test looks at the oldest
 * one and answers it, which runs the completion at once, inside the answering call. A test can
 * therefore check the state right after an answer, without waiting.
 */
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/AccountDialogs.h"
#include "backend/FrameTimers.h"
#include "backend/HttpPlayFabApi.h"
#include "backend/PlayFabService.h"
#include "engine/Log.h"

namespace backend::testing {

// Stands in for the network: keeps every request until the test answers it.
class FakeTransport {
  public:
    struct Call {
        engine::HttpRequest request;
        engine::HttpClient::Completion done;

        std::string Path() const { return request.url.substr(request.url.find('/', 7)); }
        nlohmann::json Body() const { return nlohmann::json::parse(request.body); }
        std::string Header(const std::string& name) const {
            for (const auto& [k, v] : request.headers) {
                if (k == name)
                    return v;
            }
            return {};
        }
    };

    HttpSend Sender() {
        return [this](engine::HttpRequest request, engine::HttpClient::Completion done) {
            calls.push_back({std::move(request), std::move(done)});
            // The path is read from the stored call, because `request` has been moved from by now.
            sent.push_back(calls.back().Path());
        };
    }

    // The oldest unanswered request.
    Call& Next() {
        // The returned reference holds until this request is answered; later requests are added at
        // the back and do not disturb it.
        EXPECT_FALSE(calls.empty()) << "no request is out";
        return calls.front();
    }
    std::string NextPath() { return calls.empty() ? std::string() : calls.front().Path(); }

    void Ok(const nlohmann::json& data = nlohmann::json::object()) {
        Answer(200, nlohmann::json{{"code", 200}, {"status", "OK"}, {"data", data}}.dump());
    }
    void Fail(int errorCode, const std::string& name = "Error", int status = 400) {
        Answer(status, nlohmann::json{{"code", status},
                                      {"status", "BadRequest"},
                                      {"error", name},
                                      {"errorCode", errorCode},
                                      {"errorMessage", name + " happened"}}
                           .dump());
    }
    void Answer(int status, std::string body) {
        auto call = Take();
        engine::HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        call.done(std::move(response));
    }
    void NoAnswer() {
        auto call = Take();
        engine::HttpResponse response;
        response.error = "Timeout was reached";
        call.done(std::move(response));
    }

    std::deque<Call> calls;
    std::vector<std::string> sent;  // every path ever sent, in order

  private:
    // Removes the call before its completion runs. The completion may send the next request at
    // once, and that one must find the queue without the call being answered. Needs a request to
    // be out.
    Call Take() {
        Call call = std::move(calls.front());
        calls.pop_front();
        return call;
    }
};

// Records what the account service shows; the test answers questions.
class FakeDialogs : public AccountDialogs {
  public:
    void ShowMessage(const std::string& title, const std::string& message, const std::string&,
                     const std::string& templateName) override {
        messages.push_back(title + "/" + message + "/" + templateName);
    }
    void AskQuestion(const std::string& title, const std::string&, const std::string&,
                     const std::string&, const std::string& templateName,
                     std::function<void()> onConfirm, std::function<void()> onCancel) override {
        // Only the newest pair of callbacks is kept, while `questions` keeps growing. A test that
        // expects a second question waits for the count to reach two before it calls `confirm` or
        // `cancel`.
        questions.push_back(title + "/" + templateName);
        confirm = std::move(onConfirm);
        cancel = std::move(onCancel);
    }
    void SendInterfaceEvent(const std::string& name) override { events.push_back(name); }

    std::vector<std::string> messages, questions, events;
    std::function<void()> confirm, cancel;
};

// Collects log lines for the test's lifetime.
class LogCapture {
  public:
    LogCapture()
        : scope_([this](engine::LogLevel level, std::string_view line) {
              lines.push_back({level, std::string(line)});
          }) {}
    bool Has(engine::LogLevel level, const std::string& text) const {
        for (const auto& l : lines) {
            if (l.level == level && l.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    bool Has(const std::string& text) const {
        for (const auto& l : lines) {
            if (l.text.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;

  private:
    // Declared after `lines`, so the vector the sink writes to is built before the scope and
    // destroyed after it.
    engine::LogSinkScope scope_;
};

// The queue over HTTP against the fake transport, with a clock the test drives.
struct QueueFixture : ::testing::Test {
    QueueFixture() { engine::Log::SetStderr(false); }
    ~QueueFixture() override { engine::Log::SetStderr(true); }

    LogCapture log;
    FakeTransport transport;
    FrameTimers timers;
    // The api takes its sender from `transport`, and the service refers to `api` and `timers`, so
    // these members must stay in this order.
    HttpPlayFabApi api{{"http://title.test", "T1TLE", std::chrono::milliseconds(5000)},
                       transport.Sender()};
    PlayFabService service{api, timers};
};

}  // namespace backend::testing
