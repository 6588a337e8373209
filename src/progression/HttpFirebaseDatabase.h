#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/HttpClient.h"
#include "progression/FirebaseDatabase.h"

namespace progression {

// How the database client reaches the network: an engine::HttpClient in the game, a fake in
// tests. Completions run on the main thread after the call returned.
struct DatabaseTransport {
    std::function<void(engine::HttpRequest, engine::HttpClient::Completion)> Send;
    std::function<std::unique_ptr<engine::HttpStream>(
        engine::HttpRequest, std::function<void(std::string)>, engine::HttpClient::Completion)>
        OpenStream;
    // Runs work on the main thread later: how refusals made before sending are reported.
    std::function<void(std::function<void()>)> Defer;

    static DatabaseTransport Through(engine::HttpClient& client);
};

struct DatabaseSettings {
    std::string ServerUrl;  // the same server as the title service
    std::chrono::milliseconds Timeout{10000};
};

// The database over HTTP: GET/PUT/PATCH/DELETE /db/<path>.json, change streams as
// text/event-stream, POST /functions/<Name> with {"data":...}. Every request is signed in with
// the title session's ticket, so the server knows who calls.
class HttpFirebaseDatabase final : public FirebaseDatabase {
  public:
    HttpFirebaseDatabase(DatabaseSettings settings, std::function<std::string()> sessionTicket,
                         DatabaseTransport transport);

    void Read(const std::string& path, const DatabaseQuery& query, ResultHandler done) override;
    std::unique_ptr<DatabaseListener> Listen(const std::string& path,
                                             ResultHandler onValue) override;
    void Set(const std::string& path, const nlohmann::json& value, ResultHandler done) override;
    void Update(const std::string& path, const nlohmann::json& members,
                ResultHandler done) override;
    void Remove(const std::string& path, ResultHandler done) override;
    void Call(const std::string& function, const nlohmann::json& data,
              FunctionHandler done) override;

    // The query string of a read ("?orderBy=%22score%22&limitToLast=10"), empty without OrderBy.
    static std::string QueryString(const DatabaseQuery& query);

  private:
    engine::HttpRequest MakeRequest(std::string method, std::string url) const;
    // False (and `done` told so on a later frame) for a path the server would refuse.
    bool CheckPath(const std::string& path, ResultHandler& done) const;
    void Write(std::string method, const std::string& path, std::string body, ResultHandler done);

    DatabaseSettings settings_;
    std::function<std::string()> sessionTicket_;
    DatabaseTransport transport_;
};

}  // namespace progression
