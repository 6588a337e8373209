/*
 * Checks how HttpFirebaseDatabase turns reads, writes, streams and function calls into HTTP
 * requests and how it reads the replies, without a network. The transport records each request
 * with its completion in sent or streams, and work to be run later in deferred. A test then plays
 * the server: Answer() completes the oldest request, and a stream's onData and onEnd are called
 * directly. Requests are inspected before they are answered, because Answer() removes them.
 */
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "progression/HttpFirebaseDatabase.h"

namespace progression {
namespace {

using nlohmann::json;

struct OpenStream {
    engine::HttpRequest request;
    std::function<void(std::string)> onData;
    engine::HttpClient::Completion onEnd;
    bool* closed;
};

class StreamHandle : public engine::HttpStream {
  public:
    explicit StreamHandle(bool* closed) : closed_(closed) {}
    // Destroying the handle is how a stream is closed, so the flag shows whether the database let
    // go of it.
    ~StreamHandle() override { *closed_ = true; }

  private:
    bool* closed_;
};

struct Database : ::testing::Test {
    // Failures are provoked on purpose here, so logging to stderr is off for the length of a test
    // and switched on again by the destructor.
    Database() { engine::Log::SetStderr(false); }
    ~Database() override { engine::Log::SetStderr(true); }

    DatabaseTransport Transport() {
        DatabaseTransport t;
        t.Send = [this](engine::HttpRequest r, engine::HttpClient::Completion done) {
            sent.push_back({std::move(r), std::move(done)});
        };
        t.OpenStream = [this](engine::HttpRequest r, std::function<void(std::string)> onData,
                              engine::HttpClient::Completion onEnd) {
            streams.push_back({std::move(r), std::move(onData), std::move(onEnd), &closed});
            return std::make_unique<StreamHandle>(&closed);
        };
        // Deferred work is only kept. A test runs it itself and can thereby see that nothing was
        // reported before that.
        t.Defer = [this](std::function<void()> work) { deferred.push_back(std::move(work)); };
        return t;
    }
    void Answer(int status, const std::string& body) {
        // Moved out and popped before the completion runs, so a request sent from inside it joins
        // the queue normally.
        auto call = std::move(sent.front());
        sent.pop_front();
        engine::HttpResponse response;
        response.status = status;
        response.body = body;
        call.second(std::move(response));
    }
    // Compares names exactly, including case, and returns an empty string when the header is
    // absent.
    std::string Header(const engine::HttpRequest& r, const std::string& name) {
        for (const auto& [k, v] : r.headers) {
            if (k == name)
                return v;
        }
        return {};
    }

    std::deque<std::pair<engine::HttpRequest, engine::HttpClient::Completion>> sent;
    std::vector<OpenStream> streams;
    std::vector<std::function<void()>> deferred;
    bool closed = false;
    // Declared after the lists because its transport writes to them, which also means it is
    // destroyed before them. The base address ends in a slash on purpose: the expected URLs have a
    // single slash before "db".
    HttpFirebaseDatabase db{
        {"http://db.test/"}, [] { return std::string("ticket-1"); }, Transport()};
};

TEST_F(Database, ReadsWithQueryParametersAndTheSessionTicket) {
    DatabaseQuery query;
    query.OrderBy = "score";
    // A string bound is sent as JSON text, so 1000 becomes %221000%22 with its quotes, while the
    // numeric limit stays a bare 10.
    query.StartAt = "1000";
    query.LimitToLast = 10;
    std::vector<DatabaseResult> results;
    db.Read("all_scores", query, [&](DatabaseResult r) { results.push_back(r); });
    // A reference into the queue, valid only until Answer() pops that request.
    const auto& request = sent.front().first;
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(
        request.url,
        "http://db.test/db/all_scores.json?orderBy=%22score%22&startAt=%221000%22&limitToLast=10");
    EXPECT_EQ(Header(request, "X-Authorization"), "ticket-1");
    Answer(200, R"({"P1":{"score":"1200"}})");
    db.Read("all_scores/P9", {}, [&](DatabaseResult r) { results.push_back(r); });
    // A body of null means that nothing is stored at the path. That is a successful read with a
    // null value, not an error.
    Answer(200, "null");
    db.Read("all_scores/P9", {}, [&](DatabaseResult r) { results.push_back(r); });
    Answer(401, R"({"error":"not signed in"})");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].Ok);
    EXPECT_EQ(results[0].Value["P1"]["score"], "1200");
    EXPECT_TRUE(results[1].Ok);
    EXPECT_TRUE(results[1].Value.is_null());
    EXPECT_FALSE(results[2].Ok);
    EXPECT_EQ(results[2].Error, "not signed in");
}

TEST_F(Database, ChangeStreamDeliversTheValueOnceThenEachChange) {
    std::vector<DatabaseResult> values;
    auto listener = db.Listen("meta/versions", [&](DatabaseResult r) { values.push_back(r); });
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(Header(streams[0].request, "Accept"), "text/event-stream");
    EXPECT_EQ(streams[0].request.url, "http://db.test/db/meta/versions.json");
    // Pieces split anywhere, keep-alives in between.
    streams[0].onData("event: put\ndata: {\"path\":\"/\",\"da");
    // Completes the event cut in the middle of "data" by the piece before. The keep-alive after it
    // must not produce a value.
    streams[0].onData("ta\":{\"min\":3}}\n\nevent: keep-alive\ndata: null\n\n");
    // Uses CRLF line ends and changes a single member. The handler still gets the whole value,
    // with min kept from the first event.
    streams[0].onData("event: put\r\ndata: {\"path\":\"/max\",\"data\":5}\r\n\r\n");
    // A patch merges its members into the known value, so max stays 5 while min goes from 3 to 4.
    streams[0].onData("event: patch\ndata: {\"path\":\"/\",\"data\":{\"min\":4}}\n\n");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].Value, json({{"min", 3}}));
    EXPECT_EQ(values[1].Value, json({{"min", 3}, {"max", 5}}));
    EXPECT_EQ(values[2].Value, json({{"min", 4}, {"max", 5}}));
    // The end of the connection reaches the same handler as one failed result, after the three
    // values.
    streams[0].onEnd(engine::HttpResponse{0, "", "Connection refused", {}});
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FALSE(values[3].Ok);
    listener.reset();
    EXPECT_TRUE(closed);
}

TEST_F(Database, FunctionsAnswerResultOrError) {
    std::vector<FunctionResult> results;
    db.Call("UpdateScore", {{"score", "1010"}, {"RuleSet", 1}},
            [&](FunctionResult r) { results.push_back(r); });
    EXPECT_EQ(sent.front().first.url, "http://db.test/functions/UpdateScore");
    // The arguments travel wrapped in a "data" member, and the answer comes back wrapped in
    // "result" or "error".
    EXPECT_EQ(json::parse(sent.front().first.body)["data"]["RuleSet"], 1);
    Answer(200, R"({"result":{"score":"1010"}})");
    db.Call("UpdateScore", {{"ID", "someone-else"}},
            [&](FunctionResult r) { results.push_back(r); });
    Answer(403, R"({"error":{"status":"PERMISSION_DENIED","message":"not yours"}})");
    db.Call("Wipe", nullptr, [&](FunctionResult r) { results.push_back(r); });
    // The body is not JSON, so there is no status to take from it and the failure is reported as
    // INTERNAL.
    Answer(502, "<html>gateway</html>");
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].Ok);
    EXPECT_EQ(results[0].Data["score"], "1010");
    EXPECT_EQ(results[1].ErrorStatus, "PERMISSION_DENIED");
    EXPECT_EQ(results[1].ErrorMessage, "not yours");
    EXPECT_FALSE(results[2].Ok);
    EXPECT_EQ(results[2].ErrorStatus, "INTERNAL");
}

TEST_F(Database, PathsTheServerWouldRefuseAreNeverSent) {
    std::vector<std::string> errors;
    // Covers a parent step, an empty path, empty segments in the middle, at the start and at the
    // end, a space, percent escapes and a letter outside ASCII.
    for (const char* path : {"all_matches/../x", "", "a//b", "/a", "a/", "a b", "a/%2e%2e", "ä"}) {
        db.Read(path, {}, [&](DatabaseResult r) {
            EXPECT_FALSE(r.Ok);
            errors.push_back(r.Error);
        });
    }
    db.Remove("all_matches/./x", [&](DatabaseResult r) { errors.push_back(r.Error); });
    EXPECT_TRUE(errors.empty()) << "reported inside the call";
    // Eight reads and one remove were refused, so running the deferred work must deliver nine
    // errors, one for each call.
    for (auto& work : deferred)
        work();
    EXPECT_EQ(errors.size(), 9u);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(streams.empty());
}

TEST_F(Database, DirectWritesUseTheirMethods) {
    int done = 0;
    // Ok counts as 0 or 1, so done reaches 3 only if all three writes report success.
    db.Set("all_matches/P1/m1", {{"won", true}}, [&](DatabaseResult r) { done += r.Ok; });
    db.Update("all_matches/P1/m1", {{"turns", 12}}, [&](DatabaseResult r) { done += r.Ok; });
    db.Remove("all_matches/P1/m1", [&](DatabaseResult r) { done += r.Ok; });
    std::vector<std::string> methods;
    for (const auto& [r, _] : sent)
        methods.push_back(r.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"PUT", "PATCH", "DELETE"}));
    while (!sent.empty())
        Answer(200, "null");
    EXPECT_EQ(done, 3);
}

}  // namespace
}  // namespace progression
