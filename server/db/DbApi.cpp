/*
 * Answers reads, writes and change streams on database paths, and calls of server functions.
 * Handle checks login and call rate, sends anything but a GET through the replay keeper when one
 * is set, and ends in Dispatch, which picks HandlePath or HandleFunction. ServeLater is the second
 * way in, for functions that answer through a callback; it shares CheckCall and FunctionAnswer
 * with the first, so both give the same answers. Writes reach the store first and the change hub
 * second.
 */
#include "db/DbApi.h"
#include "engine/JsonDepth.h"

#include "db/AccessTable.h"
#include "db/Query.h"
#include "db/TreePath.h"
#include "engine/Log.h"

namespace server::db {

using nlohmann::json;

namespace {

const std::string kDbPrefix = "/db/";
const std::string kFunctionPrefix = "/functions/";
const std::string kSuffix = ".json";

// Invalid UTF-8 is replaced in the output; the default handler would throw instead.
std::string Dump(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Database paths and functions have different error shapes: here {"error":"Permission denied"},
// for functions an object with "status" and "message" under "error".
http::Response DbError(unsigned status, const std::string& text) {
    return http::Response::Json(status, Dump(json{{"error", text}}));
}

http::Response FunctionFailure(unsigned status, const std::string& code, const std::string& text) {
    return http::Response::Json(status,
                                Dump(json{{"error", {{"status", code}, {"message", text}}}}));
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Opening a change stream is a GET too, so it counts as non-blocking.
bool DbApi::Blocking(const http::Request& request) const {
    return request.method != "GET";
}

http::Response DbApi::Handle(const http::Request& request) {
    // Known before the login check because even a refusal must have the shape the client expects
    // of this kind of path.
    bool function = StartsWith(request.path, kFunctionPrefix);
    auto session = auth_.Check(request);
    if (!session)
        return function ? FunctionFailure(401, "UNAUTHENTICATED", "Login required")
                        : DbError(401, "Login required");
    if (!auth_.AllowCall(*session))
        return function ? FunctionFailure(429, "RESOURCE_EXHAUSTED", "Too many calls")
                        : DbError(429, "Too many calls");
    // A GET changes nothing, so repeating it needs no kept answer.
    if (!replays_ || request.method == "GET")
        return Dispatch(request, *session);
    // The lambda borrows request and session by reference, so it may run only while this call
    // lasts.
    return replays_->Run(
        session->playFabId, request, [&] { return Dispatch(request, *session); },
        [function](unsigned status, const std::string& message) {
            if (!function)
                return DbError(status, message);
            return FunctionFailure(status, status == 409 ? "ALREADY_EXISTS" : "INVALID_ARGUMENT",
                                   message);
        });
}

http::Response DbApi::Dispatch(const http::Request& request, const store::Session& caller) {
    bool function = StartsWith(request.path, kFunctionPrefix);
    try {
        return function ? HandleFunction(request, caller) : HandlePath(request, caller);
    } catch (const std::exception& e) {
        // The exception's text goes to the log; the client gets a general message only.
        engine::Log::Error("[Server] " + request.method + " " + request.path +
                           " failed: " + e.what());
        return function ? FunctionFailure(500, "INTERNAL", "The server could not complete the call")
                        : DbError(500, "internal error");
    }
}

http::Response DbApi::HandlePath(const http::Request& request, const store::Session& caller) {
    const auto& raw = request.path;
    // "/db/.json" has just the 9 characters of prefix and suffix and is refused, so the root has
    // no address. "/db/a.json" has 10 and leaves "a". The size test also keeps the subtraction
    // below from wrapping around.
    if (raw.size() <= kDbPrefix.size() + kSuffix.size() ||
        raw.compare(raw.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return DbError(400, "Paths end in .json");
    auto path =
        ValidPath(raw.substr(kDbPrefix.size(), raw.size() - kDbPrefix.size() - kSuffix.size()));
    if (!path)
        return DbError(400, "Invalid path");

    if (request.method == "GET") {
        if (!MayRead(*path, caller.playFabId))
            return DbError(403, "Permission denied");
        // A stream sends the node's whole value on each change, so a query has nothing to act on
        // and is refused.
        if (request.Header("accept").find("text/event-stream") != std::string::npos) {
            if (!request.query.empty())
                return DbError(400, "Streams take no query");
            return OpenStream(request, caller, *path);
        }
        Query query;
        try {
            query = Query::Parse(request.query);
        } catch (const QueryError& e) {
            return DbError(400, e.what());
        }
        // The reader may decline by answering nothing; the query then runs on the whole tree
        // below.
        if (!query.Empty() && reads_)
            if (auto answer = reads_->Read(*path, query))
                return http::Response::Json(200, *answer);
        auto value = store_.ReadTree(*path);
        if (query.Empty())
            return http::Response::Json(200, Dump(value));
        return http::Response::Json(
            200, query.Apply(value).dump(-1, ' ', false, json::error_handler_t::replace));
    }

    if (request.method != "PUT" && request.method != "PATCH" && request.method != "DELETE")
        return DbError(405, "Method not allowed");
    // By the access table a player writes only under "all_matches/" and the own id. This comes
    // before parsing, so a refused write costs no JSON work.
    if (!MayWrite(*path, caller.playFabId))
        return DbError(403, "Permission denied");

    // A DELETE keeps this null, passes it to WriteTree as the new value and answers "null".
    json body;
    if (request.method != "DELETE") {
        body = engine::ParseJsonBounded(request.body);
        if (body.is_discarded())
            return DbError(400, "The body is not valid JSON");
    }
    if (request.method == "PATCH") {
        if (!body.is_object())
            return DbError(400, "PATCH takes a JSON object");
        std::vector<std::pair<std::string, json>> children;
        // Every child is checked before the store is touched, so one bad key leaves the whole
        // PATCH unapplied. Depth adds up: a path of depth 3 and a key of depth 2 need kMaxDepth to
        // be at least 5.
        for (auto& [key, value] : body.items()) {
            auto child = ValidPath(key);
            if (!child || Depth(*path) + Depth(*child) > kMaxDepth ||
                !ValidTree(value, Depth(*path) + Depth(*child)))
                return DbError(400, "Invalid key " + key);
            children.emplace_back(*child, value);
        }
        store_.PatchTree(*path, children);
        // One call for the parent is enough, as the hub also reaches the streams below it.
        hub_.Changed(*path);
        return http::Response::Json(200, Dump(body));
    }
    if (!ValidTree(body, Depth(*path)))
        return DbError(400, "Invalid key in the value");
    store_.WriteTree(*path, body);
    // Must follow the write, because the hub reads the value it sends from the store.
    hub_.Changed(*path);
    return http::Response::Json(200, Dump(body));
}

// Each open stream holds a slot of its session and one of its address until it closes.
http::Response DbApi::OpenStream(const http::Request& request, const store::Session& caller,
                                 const std::string& path) {
    // Slots are counted by player id, so several logins of one player share them. The address is
    // tried only once the player's slot is granted.
    auto bySession = sessionStreams_.Take(caller.playFabId);
    auto byAddress = bySession ? addressStreams_.Take(request.remote) : nullptr;
    if (!byAddress)
        return DbError(429, "Too many open streams");
    http::Response r;
    r.contentType = "text/event-stream";
    r.holds = {bySession, byAddress};
    // Runs after this function has returned, hence the copy of path; the DbApi itself must still
    // exist then.
    r.stream = [this, path](std::shared_ptr<http::EventSink> sink) {
        hub_.Subscribe(path, std::move(sink));
    };
    return r;
}

// Refuses a call that is no call of the caller's; otherwise fills in the function's data.
std::optional<http::Response> DbApi::CheckCall(const http::Request& request,
                                               const store::Session& caller, json& data) const {
    auto name = request.path.substr(kFunctionPrefix.size());
    if (!ValidSegment(name))
        return FunctionFailure(404, "NOT_FOUND", "Unknown function");
    if (request.method != "POST")
        return FunctionFailure(405, "INVALID_ARGUMENT", "Use POST");
    auto body = engine::ParseJsonBounded(request.body);
    if (body.is_discarded() || !body.is_object())
        return FunctionFailure(400, "INVALID_ARGUMENT", "The body must be a JSON object");
    // A call without "data" is allowed and hands the function null. The "ID" test below looks only
    // at objects: player "A1" sending {"ID":"B2"} gets 403, while data with no "ID" passes.
    data = body.contains("data") ? std::move(body["data"]) : json();
    // The caller is the login's player; a different "ID" is never acted on.
    if (data.is_object() && data.contains("ID") &&
        (!data["ID"].is_string() || data["ID"].get<std::string>() != caller.playFabId))
        return FunctionFailure(403, "PERMISSION_DENIED", "A function acts only for the caller");
    return std::nullopt;
}

http::Response DbApi::HandleFunction(const http::Request& request, const store::Session& caller) {
    json data;
    if (auto refused = CheckCall(request, caller, data))
        return *refused;
    auto name = request.path.substr(kFunctionPrefix.size());
    try {
        return FunctionAnswer(request.path, functions_.Call(name, {caller, store_, hub_}, data),
                              nullptr);
    } catch (...) {
        // The exception is handed on as a pointer, so direct and later calls share one mapping
        // from errors to answers.
        return FunctionAnswer(request.path, json(), std::current_exception());
    }
}

// Functions are only ever called by POST.
http::Response DbApi::FunctionAnswer(const std::string& path, json result,
                                     std::exception_ptr error) {
    if (!error)
        return http::Response::Json(200, Dump(json{{"result", std::move(result)}}));
    // json::exception derives from std::exception, so its handler must stand before the general
    // one, or wrong argument types would be logged and answered as 500.
    try {
        std::rethrow_exception(error);
    } catch (const FunctionError& e) {
        return FunctionFailure(e.httpStatus, e.status, e.what());
    } catch (const json::exception&) {
        return FunctionFailure(400, "INVALID_ARGUMENT", "An argument has the wrong type");
    } catch (const std::exception& e) {
        engine::Log::Error("[Server] POST " + path + " failed: " + e.what());
    }
    return FunctionFailure(500, "INTERNAL", "The server could not complete the call");
}

// Calls with a client request id take the blocking way, where their answers are kept.
bool DbApi::Later(const http::Request& request) const {
    // Without a replay keeper the request id makes no difference.
    return request.method == "POST" && StartsWith(request.path, kFunctionPrefix) &&
           (!replays_ || request.Header("x-request-id").empty()) &&
           functions_.Later(request.path.substr(kFunctionPrefix.size()));
}

// Handle is not passed on this way, so login and call rate are checked here again. Each path
// through the function must end in a reply.
void DbApi::ServeLater(const http::Request& request, http::Reply reply) {
    auto session = auth_.Check(request);
    if (!session)
        return reply(FunctionFailure(401, "UNAUTHENTICATED", "Login required"));
    if (!auth_.AllowCall(*session))
        return reply(FunctionFailure(429, "RESOURCE_EXHAUSTED", "Too many calls"));
    json data;
    if (auto refused = CheckCall(request, *session, data))
        return reply(*refused);
    // Copies the path and the reply, since the function may finish after this call has returned
    // and the request is gone.
    auto done = [path = request.path, reply](json result, std::exception_ptr error) {
        reply(FunctionAnswer(path, std::move(result), error));
    };
    try {
        functions_.CallLater(request.path.substr(kFunctionPrefix.size()), {*session, store_, hub_},
                             data, done);
    } catch (...) {
        // Answers for a function that throws before it finishes; one that throws must not have
        // called done already, or the request would be answered twice.
        done(json(), std::current_exception());
    }
}

}  // namespace server::db
