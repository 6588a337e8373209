/*
 * Implements the database interface over HTTP. Reads and writes check their path, add the session
 * ticket if there is one, and turn the reply into a DatabaseResult; Call does likewise for
 * functions, without a path check. Listen opens an event stream whose pieces pass through
 * EventStream into a StreamListener, which applies each change to its own copy of the node and
 * reports the whole copy.
 */
#include "progression/HttpFirebaseDatabase.h"

#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "progression/EventStream.h"

namespace progression {

using nlohmann::json;

// The lambdas keep a reference to the client, so it must outlive the transport and its copies.
DatabaseTransport DatabaseTransport::Through(engine::HttpClient& client) {
    DatabaseTransport transport;
    transport.Send = [&client](engine::HttpRequest request, engine::HttpClient::Completion done) {
        client.Send(std::move(request), std::move(done));
    };
    transport.OpenStream = [&client](engine::HttpRequest request,
                                     std::function<void(std::string)> onData,
                                     engine::HttpClient::Completion onEnd) {
        return client.OpenStream(std::move(request), std::move(onData), std::move(onEnd));
    };
    transport.Defer = [&client](std::function<void()> work) {
        client.CompletionDispatcher().Post(std::move(work));
    };
    return transport;
}

namespace {

std::string PercentEncode(std::string_view text, bool keepSlash) {
    std::string out;
    // The unsigned type matters twice: isalnum is undefined for most negative values, and %02X
    // would print a sign-extended byte with more than two digits. A space becomes %20.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' ||
            (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Segments of 1-128 letters, digits, '_' or '-', separated by single slashes.
bool ValidPath(const std::string& path) {
    std::size_t segment = 0;
    for (char c : path) {
        if (c == '/') {
            // A slash with nothing before it refuses "/a" and "a//b"; the final check refuses ""
            // and "a/".
            if (segment == 0)
                return false;
            segment = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
            if (++segment > 128)
                return false;
        } else {
            return false;
        }
    }
    return segment > 0;
}

// Why a database request failed, from its reply.
std::string FailureText(const engine::HttpResponse& response) {
    if (!response.Answered())
        return "No answer from the database: " + response.error;
    // With exceptions off, a body that is not JSON yields a discarded value, which is no object
    // and so falls through to the status text.
    json body = json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const json& e = body["error"];
        if (e.is_string())
            return e.get<std::string>();
        if (e.is_object() && e.contains("message") && e["message"].is_string()) {
            return e["message"].get<std::string>();
        }
    }
    return "Database request failed (HTTP " + std::to_string(response.status) + ")";
}

DatabaseResult ReadReply(const engine::HttpResponse& response) {
    DatabaseResult result;
    // Only status 200 with readable JSON counts as success. The body "null" is readable, so an
    // absent node is Ok with a null Value, whereas an empty body is an error.
    if (response.Answered() && response.status == 200) {
        json value = json::parse(response.body, nullptr, false);
        if (!value.is_discarded()) {
            result.Ok = true;
            result.Value = std::move(value);
            return result;
        }
        result.Error = "Unreadable database reply";
    } else {
        result.Error = FailureText(response);
    }
    engine::Log::Warning("[FirebaseDatabase] " + result.Error);
    return result;
}

// Sets the node at `path` ("/", "/a/b") inside `root`; null removes it.
void PutAt(json& root, const std::string& path, const json& value) {
    json* node = &root;
    // Starts behind the leading slash: "/a/b" gives the keys a and b, while "/" gives none and
    // replaces the whole root.
    std::size_t start = 1;
    std::vector<std::string> keys;
    while (start < path.size()) {
        const auto end = path.find('/', start);
        keys.push_back(
            path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::erase(keys, std::string());
    if (keys.empty()) {
        root = value;
        return;
    }
    // Walks to the parent of the last key, creating objects on the way; a plain value in the way
    // is replaced by an object. For "/a/b" only a is entered here, and b is set or erased below.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (!node->is_object())
            *node = json::object();
        node = &(*node)[keys[i]];
    }
    if (!node->is_object())
        *node = json::object();
    if (value.is_null()) {
        node->erase(keys.back());
    } else {
        (*node)[keys.back()] = value;
    }
}

class StreamListener final : public DatabaseListener {
  public:
    // The parser's handler captures this, so the object has to stay where it was built; Listen
    // creates it through make_shared and never moves it.
    StreamListener(std::string path, FirebaseDatabase::ResultHandler onValue)
        : path_(std::move(path)),
          onValue_(std::move(onValue)),
          parser_([this](const std::string& event, const std::string& data) {
              OnEvent(event, data);
          }) {}

    void Feed(const std::string& piece) {
        if (!ended_)
            parser_.Feed(piece);
    }
    void End(const engine::HttpResponse& response) {
        if (ended_)
            return;
        // Even an orderly close is reported as a failure, because no further changes will arrive.
        Fail(response.Answered() && response.status == 200 ? "Change stream closed"
                                                           : FailureText(response));
    }
    std::unique_ptr<engine::HttpStream> stream;

  private:
    void OnEvent(const std::string& event, const std::string& data) {
        if (event == "keep-alive")
            return;
        if (event == "cancel" || event == "auth_revoked")
            return Fail("Change stream " + event);
        if (event != "put" && event != "patch")
            return;
        json message = json::parse(data, nullptr, false);
        if (!message.is_object() || !message.contains("path") || !message["path"].is_string()) {
            return Fail("Unreadable change on " + path_);
        }
        const std::string at = message["path"].get<std::string>();
        // A missing "data" is taken as null, which makes a put remove the node.
        const json& value = message.contains("data") ? message["data"] : json();
        if (event == "put") {
            PutAt(value_, at, value);
        } else if (value.is_object()) {
            // A patch touches just the named children: at "/x" the data {"a":1,"b":null} sets
            // /x/a, removes /x/b and leaves the other children alone. The case for "/" avoids a
            // doubled slash.
            for (const auto& [key, member] : value.items()) {
                PutAt(value_, at == "/" ? "/" + key : at + "/" + key, member);
            }
        }
        onValue_({true, value_, {}});
    }
    void Fail(std::string why) {
        // Set before the callback, so that End or Feed calls that follow do nothing.
        ended_ = true;
        engine::Log::Warning("[FirebaseDatabase] " + why);
        onValue_({false, nullptr, std::move(why)});
    }

    std::string path_;
    FirebaseDatabase::ResultHandler onValue_;
    EventStream parser_;
    json value_;
    bool ended_ = false;
};

// The stream keeps its listener alive through the callbacks; the handle owns both.
class ListenerHandle final : public DatabaseListener {
  public:
    explicit ListenerHandle(std::shared_ptr<StreamListener> listener)
        : listener_(std::move(listener)) {}
    // Closes the stream at once, even while a running callback still holds the listener through
    // its locked weak pointer.
    ~ListenerHandle() override { listener_->stream.reset(); }

  private:
    std::shared_ptr<StreamListener> listener_;
};

}  // namespace

HttpFirebaseDatabase::HttpFirebaseDatabase(DatabaseSettings settings,
                                           std::function<std::string()> sessionTicket,
                                           DatabaseTransport transport)
    : settings_(std::move(settings)),
      sessionTicket_(std::move(sessionTicket)),
      transport_(std::move(transport)) {
    // The request paths begin with a slash, so a trailing one on the base would double it.
    while (!settings_.ServerUrl.empty() && settings_.ServerUrl.back() == '/') {
        settings_.ServerUrl.pop_back();
    }
}

std::string HttpFirebaseDatabase::QueryString(const DatabaseQuery& query) {
    if (query.OrderBy.empty())
        return {};
    // Dumping as JSON adds the quotes before encoding: score becomes %22score%22.
    std::string q = "?orderBy=" + PercentEncode(json(query.OrderBy).dump(), false);
    auto add = [&q](const char* name, const std::string& value) {
        q += std::string("&") + name + "=" + PercentEncode(value, false);
    };
    // The dump keeps the type visible: the number 5 is sent as 5, the string "5" as %225%22.
    // Bounds and limits go out only along with orderBy; without it they are ignored.
    if (query.StartAt)
        add("startAt", query.StartAt->dump());
    if (query.EndAt)
        add("endAt", query.EndAt->dump());
    if (query.EqualTo)
        add("equalTo", query.EqualTo->dump());
    if (query.LimitToFirst)
        add("limitToFirst", std::to_string(*query.LimitToFirst));
    if (query.LimitToLast)
        add("limitToLast", std::to_string(*query.LimitToLast));
    return q;
}

engine::HttpRequest HttpFirebaseDatabase::MakeRequest(std::string method, std::string url) const {
    engine::HttpRequest request;
    request.method = std::move(method);
    request.url = settings_.ServerUrl + url;
    request.timeout = settings_.Timeout;
    request.headers = {{"Accept", "application/json"}};
    // Asked anew for each request, so a ticket that changed since the last one is picked up.
    const std::string ticket = sessionTicket_ ? sessionTicket_() : std::string();
    if (!ticket.empty())
        request.headers.emplace_back("X-Authorization", ticket);
    return request;
}

bool HttpFirebaseDatabase::CheckPath(const std::string& path, ResultHandler& done) const {
    if (ValidPath(path))
        return true;
    const std::string why = "Invalid database path: " + path;
    engine::Log::Warning("[FirebaseDatabase] " + why);
    // The handler is moved out only on refusal; for a valid path the caller still has it.
    // Deferring keeps the rule that completions run after the call returned.
    if (done && transport_.Defer) {
        transport_.Defer([done = std::move(done), why] { done({false, nullptr, why}); });
    }
    return false;
}

void HttpFirebaseDatabase::Read(const std::string& path, const DatabaseQuery& query,
                                ResultHandler done) {
    if (!CheckPath(path, done))
        return;
    auto request =
        MakeRequest("GET", "/db/" + PercentEncode(path, true) + ".json" + QueryString(query));
    transport_.Send(std::move(request), [done = std::move(done)](engine::HttpResponse response) {
        done(ReadReply(response));
    });
}

std::unique_ptr<DatabaseListener> HttpFirebaseDatabase::Listen(const std::string& path,
                                                               ResultHandler onValue) {
    // A refused path still yields a handle, so the caller does not get a null pointer.
    if (!CheckPath(path, onValue))
        return std::make_unique<DatabaseListener>();
    auto listener = std::make_shared<StreamListener>(path, std::move(onValue));
    auto request = MakeRequest("GET", "/db/" + PercentEncode(path, true) + ".json");
    // Relies on MakeRequest putting Accept first in the header list.
    request.headers[0] = {"Accept", "text/event-stream"};
    // The listener owns the stream, so a strong pointer in the stream's callbacks could form a
    // cycle. Locking keeps the listener alive for the length of one callback, even if that
    // callback drops the handle.
    std::weak_ptr<StreamListener> weak = listener;
    listener->stream = transport_.OpenStream(
        std::move(request),
        [weak](std::string piece) {
            if (auto l = weak.lock())
                l->Feed(piece);
        },
        [weak](engine::HttpResponse response) {
            if (auto l = weak.lock())
                l->End(response);
        });
    return std::make_unique<ListenerHandle>(std::move(listener));
}

void HttpFirebaseDatabase::Write(std::string method, const std::string& path, std::string body,
                                 ResultHandler done) {
    if (!CheckPath(path, done))
        return;
    auto request = MakeRequest(std::move(method), "/db/" + PercentEncode(path, true) + ".json");
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    transport_.Send(std::move(request), [done = std::move(done)](engine::HttpResponse response) {
        if (done)
            done(ReadReply(response));
    });
}

void HttpFirebaseDatabase::Set(const std::string& path, const json& value, ResultHandler done) {
    Write("PUT", path, value.dump(), std::move(done));
}
void HttpFirebaseDatabase::Update(const std::string& path, const json& members,
                                  ResultHandler done) {
    Write("PATCH", path, members.dump(), std::move(done));
}
void HttpFirebaseDatabase::Remove(const std::string& path, ResultHandler done) {
    Write("DELETE", path, {}, std::move(done));
}

void HttpFirebaseDatabase::Call(const std::string& function, const json& data,
                                FunctionHandler done) {
    // Slashes in the name are encoded too, so it stays a single path segment.
    auto request = MakeRequest("POST", "/functions/" + PercentEncode(function, false));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = json{{"data", data}}.dump();
    transport_.Send(
        std::move(request), [function, done = std::move(done)](engine::HttpResponse response) {
            FunctionResult result;
            // An unanswered request leaves the body null, which skips both object branches and
            // ends as UNAVAILABLE; an answer in neither expected shape ends as INTERNAL with the
            // text from FailureText.
            json body = response.Answered() ? json::parse(response.body, nullptr, false) : json();
            if (body.is_object() && response.status == 200 && body.contains("result")) {
                result.Ok = true;
                result.Data = body["result"];
            } else if (body.is_object() && body.contains("error") && body["error"].is_object()) {
                const json& e = body["error"];
                result.ErrorStatus = e.value("status", "INTERNAL");
                result.ErrorMessage = e.value("message", "");
            } else {
                result.ErrorStatus = response.Answered() ? "INTERNAL" : "UNAVAILABLE";
                result.ErrorMessage = FailureText(response);
            }
            if (!result.Ok) {
                engine::Log::Warning("[FirebaseDatabase] " + function +
                                     " failed: " + result.ErrorStatus + " " + result.ErrorMessage);
            }
            if (done)
                done(std::move(result));
        });
}

}  // namespace progression
