// Feeds arbitrary bytes through request parsing: the HTTP parser, target and query decoding,
// path validation, database queries and the title and database APIs' body handling.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "db/DbApi.h"
#include "db/Query.h"
#include "engine/Log.h"
#include "http/BeastRequest.h"
#include "match/Matches.h"
#include "match/Matchmaker.h"
#include "store/Store.h"
#include "title/FriendFunctions.h"
#include "title/MatchFunctions.h"
#include "title/TitleApi.h"

namespace {

namespace bhttp = boost::beast::http;
using namespace server;

// Members are destroyed in reverse order, so the APIs go first and the store, from which the
// others are built, outlives them. Keep the store declared ahead of its users.
struct Harness {
    Harness() {
        engine::Log::SetLevel(engine::LogLevel::Error);
        dir = std::filesystem::temp_directory_path() / "checkers-fuzz";
        std::filesystem::create_directories(dir);
        // Each process starts with an empty database, so accounts or matches from an earlier run
        // can't change what an input does. A missing file is no error here.
        std::filesystem::remove(dir / "fuzz.db");
        store = store::OpenSqliteStore((dir / "fuzz.db").string(), 1);
        auth = std::make_unique<http::Authenticator>(*store, 0);
        hub = std::make_unique<db::ChangeHub>(*store);
        title::TitleSettings settings;
        settings.hashStrength = http::HashStrength::Minimal;
        settings.dataDir = dir;
        settings.passwordCallsPerSecond = 0;
        matchmaker = std::make_unique<match::Matchmaker>(*store, match::SystemMs);
        matches = std::make_unique<match::Matches>(*store, match::MatchSettings{}, match::SystemMs);
        friends = std::make_unique<social::Friends>(*store, match::SystemMs, "");
        // Both sets of functions are registered before the title API is built over the same
        // scripts object.
        title::RegisterMatchFunctions(scripts, *matches, friends->Signs(), match::SystemMs);
        title::RegisterFriendFunctions(scripts, *friends);
        titleApi = std::make_unique<title::TitleApi>(
            title::TitleServices{*store, *auth, scripts, *matchmaker, *matches, *friends},
            settings);
        // Nothing is registered in functions, so the database API runs with an empty function
        // table.
        dbApi = std::make_unique<db::DbApi>(*store, *auth, *hub, functions);
    }
    std::filesystem::path dir;
    std::unique_ptr<store::Store> store;
    std::unique_ptr<http::Authenticator> auth;
    std::unique_ptr<db::ChangeHub> hub;
    title::CloudScript scripts;
    db::Functions functions;
    std::unique_ptr<match::Matchmaker> matchmaker;
    std::unique_ptr<match::Matches> matches;
    std::unique_ptr<social::Friends> friends;
    std::unique_ptr<title::TitleApi> titleApi;
    std::unique_ptr<db::DbApi> dbApi;
};

// The score is in turn a number, a string, null, absent (under "2", which is no object) and an
// object, so that ordering and filtering by it meet mixed types. The keys mix numeric and plain
// names for the same reason.
const nlohmann::json& Tree() {
    static const nlohmann::json tree = nlohmann::json::parse(
        R"({"a":{"score":3,"name":"x"},"b":{"score":"7"},"10":{"score":null},"2":true,"c":{"score":{"d":1}}})");
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for the whole process: what one request stores is still
    // there for the next.
    static Harness harness;
    bhttp::request_parser<bhttp::string_body> parser;
    // Both limits must be set before put, which applies them while it parses and reports an excess
    // through ec.
    parser.body_limit(64 * 1024);
    parser.header_limit(8 * 1024);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (ec || !parser.is_done()) {
        // Signals the end of input to a parser that is not finished; if the message is still
        // incomplete, the input is dropped.
        parser.put_eof(ec);
        if (ec || !parser.is_done())
            return 0;
    }
    http::Request request;
    // release moves the message out, so the parser must not be read after this.
    if (!http::ToRequest(parser.release(), "127.0.0.1", request))
        return 0;

    // Every converted request has its query run on the fixed tree, whatever its path. QueryError
    // is the expected refusal of a bad query; any other exception escapes and ends the run as a
    // finding.
    try {
        auto query = db::Query::Parse(request.query);
        query.Apply(Tree());
    } catch (const db::QueryError&) {
    }
    // Requests to the APIs; without a valid ticket only the logins reach the store.
    if (request.path.rfind("/db/", 0) == 0 || request.path.rfind("/functions/", 0) == 0)
        harness.dbApi->Handle(request);
    else
        harness.titleApi->Handle(request);
    return 0;
}
