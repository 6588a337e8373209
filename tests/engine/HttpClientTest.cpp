/*
 * Runs HttpClient against a LoopbackServer in the same process and checks what its callbacks
 * receive. A request travels from Send or OpenStream over a real socket to a handler on a server
 * thread, and the answer comes back through the Dispatcher, so a test has to pump that dispatcher
 * before a callback can run. SendBlocking returns the response directly instead. Callbacks write
 * to local variables by reference, which needs no lock because they run on the pumping thread.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "LoopbackServer.h"
#include "PumpUntil.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::PumpUntil;

HttpRequest Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// Echoes the request back: method, path, one header and the body.
void Echo(const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
    const auto token = r.headers.count("x-token") ? r.headers.at("x-token") : "";
    // Two tests depend on the 201: the first checks it directly and the threaded one counts
    // replies carrying it. With an empty body the text ends in the space after the token, as in
    // "GET /path/x?a=1 t1 ".
    c.Send(LoopbackServer::Reply(201, r.method + " " + r.path + " " + token + " " + r.body,
                                 "X-Reply: yes\r\n"));
}

TEST(HttpClientTest, CompletionRunsOnTheDispatcherWithTheAnswer) {
    LoopbackServer server(Echo);
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    struct Case {
        std::string method, body, expected;
    };
    for (const Case& c :
         {Case{"GET", "", "GET /path/x?a=1 t1 "},
          Case{"POST", "{\"k\":1}", "POST /path/x?a=1 t1 {\"k\":1}"},
          Case{"POST", "", "POST /path/x?a=1 t1 "}, Case{"PATCH", "p", "PATCH /path/x?a=1 t1 p"},
          Case{"DELETE", "", "DELETE /path/x?a=1 t1 "}}) {
        std::optional<HttpResponse> got;
        std::thread::id ranOn;
        HttpRequest request{c.method, server.Url("/path/x?a=1"), {{"X-Token", "t1"}}, c.body};
        client.Send(request, [&](HttpResponse r) {
            ranOn = std::this_thread::get_id();
            got = std::move(r);
        });
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); })) << c.method;
        EXPECT_EQ(ranOn, std::this_thread::get_id());
        EXPECT_TRUE(got->Answered()) << got->error;
        EXPECT_EQ(got->status, 201);
        EXPECT_EQ(got->body, c.expected);
        // Header lookup ignores case, since the server sent X-Reply, and an absent name gives an
        // empty string instead of an error.
        EXPECT_EQ(got->Header("x-REPLY"), "yes");
        EXPECT_EQ(got->Header("missing"), "");
    }
}

TEST(HttpClientTest, AnAnswerLongerThanTheLimitFailsWithoutItsBody) {
    LoopbackServer server([](const LoopbackServer::Request&, LoopbackServer::Connection& c) {
        c.Send(LoopbackServer::Reply(200, std::string(100000, 'x')));
    });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    // The limit is inclusive: a body of 100000 bytes passes with a limit of 100000 and fails with
    // 99999. On failure the bytes that did arrive must not show up in the response.
    for (std::size_t limit : {std::size_t{100000}, std::size_t{99999}}) {
        std::optional<HttpResponse> got;
        HttpRequest request = Get(server.Url("/big"));
        request.maxBody = limit;
        client.Send(request, [&](HttpResponse r) { got = std::move(r); });
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); }));
        if (limit == 100000) {
            EXPECT_TRUE(got->Answered()) << got->error;
            EXPECT_EQ(got->body.size(), 100000u);
        } else {
            EXPECT_EQ(got->error, "answer longer than 99999 bytes");
            EXPECT_TRUE(got->body.empty());
        }
    }
}

TEST(HttpClientTest, ARedirectIsTheAnswerWhenNotFollowed) {
    LoopbackServer server([](const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
        c.Send(r.path == "/moved" ? LoopbackServer::Reply(302, "", "Location: /there\r\n")
                                  : LoopbackServer::Reply(200, "there"));
    });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    for (bool follow : {true, false}) {
        std::optional<HttpResponse> got;
        HttpRequest request = Get(server.Url("/moved"));
        request.followRedirects = follow;
        client.Send(request, [&](HttpResponse r) { got = std::move(r); });
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); }));
        EXPECT_EQ(got->status, follow ? 200 : 302);
        EXPECT_EQ(got->body, follow ? "there" : "");
    }
}

TEST(HttpClientTest, ErrorStatusIsAnAnswer) {
    LoopbackServer server([](const auto&, auto& c) { c.Send(LoopbackServer::Reply(503, "busy")); });
    // SendBlocking is static and needs neither a client nor a dispatcher. Answered() means that
    // the server replied, whatever the status, so a 503 keeps its status and body.
    const HttpResponse r = HttpClient::SendBlocking(Get(server.Url("/health")));
    EXPECT_TRUE(r.Answered());
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "busy");
}

TEST(HttpClientTest, SilentServerTimesOut) {
    // The handler holds the connection without sending a byte. Ten seconds is an upper bound,
    // because the server's destructor wakes the wait early.
    LoopbackServer server([](const auto&, auto& c) { c.Wait(10s); });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    std::optional<HttpResponse> got;
    HttpRequest request = Get(server.Url("/slow"));
    request.timeout = 150ms;
    const auto start = std::chrono::steady_clock::now();
    client.Send(request, [&](HttpResponse r) { got = std::move(r); });
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); }));
    // A bound far under the handler's ten seconds shows that the 150 ms timeout ended the request,
    // and not the server closing the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_FALSE(got->Answered());
    EXPECT_TRUE(got->timedOut);
    EXPECT_EQ(got->status, 0);

    const HttpResponse blocking = HttpClient::SendBlocking(request);
    EXPECT_TRUE(blocking.timedOut);
}

TEST(HttpClientTest, RefusedOrMalformedAddressIsNoAnswer) {
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort());
    // A refusing port, text that is no URL, a file address and an empty string must still produce
    // a completion, with an error text and status 0. timedOut stays false so that a caller can
    // tell them from a slow server.
    for (const std::string& url : {closed + "/health", std::string("not a url"),
                                   std::string("file:///etc/passwd"), std::string()}) {
        std::optional<HttpResponse> got;
        client.Send(Get(url), [&](HttpResponse r) { got = std::move(r); });
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return got.has_value(); })) << url;
        EXPECT_FALSE(got->Answered()) << url;
        EXPECT_FALSE(got->error.empty()) << url;
        EXPECT_FALSE(got->timedOut) << url;
        EXPECT_EQ(got->status, 0) << url;
        EXPECT_TRUE(got->body.empty()) << url;
    }
}

// "/hold" is answered after ten seconds, everything else at once.
void AnswerLateOnHold(const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
    if (r.path == "/hold")
        c.Wait(10s);
    c.Send(LoopbackServer::Reply(200, "answer"));
}

TEST(HttpClientTest, DestroyingTheClientDropsPendingAndPostedCompletions) {
    LoopbackServer server(AnswerLateOnHold);
    Dispatcher dispatcher;
    int called = 0;
    {
        // The inner scope destroys the client while the dispatcher, the server and the counter are
        // still alive, with one completion queued and one request unanswered.
        HttpClient client(dispatcher);
        client.Send(Get(server.Url("/now")), [&](HttpResponse) { ++called; });
        // Let the quick answer reach the queue, then leave the slow one in flight.
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Watches the queue without draining it. Draining here would run the completion and raise
        // called, leaving nothing posted for the destructor to drop.
        while (dispatcher.Pending() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(dispatcher.Pending(), 1u);
        client.Send(Get(server.Url("/hold")), [&](HttpResponse) { ++called; });
        while (server.RequestCount() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
    }
    dispatcher.Drain();
    // The first drain covers what was queued when the client died. The pause gives a late answer
    // time to be posted, and the second drain would run it.
    std::this_thread::sleep_for(50ms);
    dispatcher.Drain();
    EXPECT_EQ(called, 0);
}

TEST(HttpClientTest, InFlightCountsRequestsUntilTheirCompletionRan) {
    LoopbackServer server(AnswerLateOnHold);
    Dispatcher dispatcher;
    {
        HttpClient client(dispatcher);
        EXPECT_EQ(client.InFlight(), 0u);
        bool done = false;
        client.Send(Get(server.Url("/now")), [&](HttpResponse) {
            // Still counted while its own completion runs.
            EXPECT_EQ(client.InFlight(), 1u);
            done = true;
        });
        EXPECT_EQ(client.InFlight(), 1u);
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return done; }));
        EXPECT_EQ(client.InFlight(), 0u);

        client.Send(Get(server.Url("/hold")), [](HttpResponse) {});
        client.Send(Get(server.Url("/now")), [](HttpResponse) {});
        // Neither completion can have run without a drain, so the count is 2 even if /now has
        // already been answered.
        EXPECT_EQ(client.InFlight(), 2u);
        // The quick one is answered; the held one is still out.
        ASSERT_TRUE(PumpUntil(dispatcher, [&] { return client.InFlight() == 1u; }));
    }
    dispatcher.Drain();
}

// Headers of an event stream. There is no Content-Length, so the body ends when the server closes
// the connection, which Serve does once the handler returns.
std::string SseHead() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
}

TEST(HttpClientTest, StreamDeliversPiecesInOrderThenEndsOnce) {
    LoopbackServer server([](const LoopbackServer::Request& r, LoopbackServer::Connection& c) {
        // Echoing the accept header puts it at the front of the received text. Get sets no
        // headers, so the value has to come from OpenStream.
        c.Send(SseHead() + "accept=" + r.headers.at("accept") + "\n");
        for (int i = 0; i < 20; ++i) {
            c.Send("data: " + std::to_string(i) + "\n\n");
            if (i % 5 == 0)
                c.Wait(5ms);
        }
    });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    std::string received;
    int ends = 0;
    std::optional<HttpResponse> end;
    auto stream = client.OpenStream(
        Get(server.Url("/db/x.json")), [&](std::string piece) { received += piece; },
        [&](HttpResponse r) {
            ++ends;
            end = std::move(r);
        });
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return ends > 0; }));
    // The test compares the joined text, because TCP keeps the order of the bytes but not the
    // boundaries of the server's sends.
    std::string expected = "accept=text/event-stream\n";
    for (int i = 0; i < 20; ++i)
        expected += "data: " + std::to_string(i) + "\n\n";
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(end->Answered());
    EXPECT_EQ(end->status, 200);
    EXPECT_EQ(end->Header("content-type"), "text/event-stream");
    std::this_thread::sleep_for(30ms);
    dispatcher.Drain();
    EXPECT_EQ(ends, 1);
}

TEST(HttpClientTest, StreamRefusedWithAnErrorStatusKeepsTheBodyForTheEnd) {
    LoopbackServer server(
        [](const auto&, auto& c) { c.Send(LoopbackServer::Reply(401, "{\"error\":\"auth\"}")); });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    int pieces = 0;
    std::optional<HttpResponse> end;
    auto stream = client.OpenStream(
        Get(server.Url("/db/x.json")), [&](std::string) { ++pieces; },
        [&](HttpResponse r) { end = std::move(r); });
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return end.has_value(); }));
    // A refused stream hands over no pieces: the body of the 401 arrives in the end response,
    // where the caller can read it.
    EXPECT_EQ(pieces, 0);
    EXPECT_EQ(end->status, 401);
    EXPECT_EQ(end->body, "{\"error\":\"auth\"}");
}

TEST(HttpClientTest, DestroyingTheStreamStopsItWithoutAnEnd) {
    // Written by the connection thread and read by the test, hence atomic. It is declared before
    // the server, whose destructor joins that thread, so the handler cannot outlive it.
    std::atomic<bool> clientLeft{false};
    LoopbackServer server([&](const auto&, LoopbackServer::Connection& c) {
        c.Send(SseHead() + "data: first\n\n");
        clientLeft = c.ClientGone(5s);
    });
    Dispatcher dispatcher;
    HttpClient client(dispatcher);
    std::string received;
    int ends = 0;
    auto stream = client.OpenStream(
        Get(server.Url("/s")), [&](std::string piece) { received += piece; },
        [&](HttpResponse) { ++ends; });
    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return !received.empty(); }));
    // Destroying the handle is how a caller cancels. The server sees its connection close, and the
    // end callback must stay silent.
    stream.reset();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!clientLeft && std::chrono::steady_clock::now() < end) {
        dispatcher.Drain();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(clientLeft);
    dispatcher.Drain();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(received, "data: first\n\n");
}

TEST(HttpClientTest, ManyRequestsFromSeveralThreadsAllComplete) {
    LoopbackServer server(Echo);
    Dispatcher dispatcher;
    HttpClient client(dispatcher, 2);
    constexpr int kThreads = 4, kEach = 8;
    // A plain int is enough, as completions run on the thread that pumps and not on the senders.
    int completed = 0;
    {
        // The jthreads join when this block closes, so all 32 Send calls have returned before
        // pumping starts.
        std::vector<std::jthread> senders;
        for (int t = 0; t < kThreads; ++t) {
            senders.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i)
                    client.Send(Get(server.Url("/" + std::to_string(t))),
                                [&](HttpResponse r) { completed += r.status == 201; });
            });
        }
    }
    // A reply with another status adds 0, so one wrong answer keeps the sum under 32 and the
    // condition is never met.
    EXPECT_TRUE(PumpUntil(
        dispatcher, [&] { return completed == kThreads * kEach; }, 20s));
}

}  // namespace
}  // namespace engine
