/*
 * Turns one POST of a player's events into a single stored batch. Handle takes the request through
 * the path, method, login and call-rate checks, then ReadBatch parses the body and checks the
 * events one by one. The first fault throws, so a batch with one bad event is refused before the
 * store sees it. The player and the day come from the server's side, the batch id and the events
 * from the body.
 */
#include "analytics/AnalyticsApi.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "engine/JsonDepth.h"
#include "http/Security.h"
#include "title/Params.h"
#include "title/TitleError.h"

namespace server::analytics {

using nlohmann::json;
using title::BadParam;
using title::ErrorCode;
using title::TitleError;

namespace {

// Lengths count bytes. The name bound covers event names and parameter keys alike. The error texts
// below spell these numbers out, so change both together.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxParameters = 8;
constexpr std::size_t kMaxParameterText = 64;

// An empty text passes, so callers check the length themselves. The loop reads unsigned char
// because std::isalnum is undefined for negative values, which bytes above 127 would be as signed
// char.
bool OnlyCharacters(const std::string& text, const char* extra) {
    for (unsigned char c : text)
        if (!std::isalnum(c) && !std::strchr(extra, c))
            return false;
    return true;
}

// A flat object of short texts, numbers and flags: nothing else belongs in an event, and a
// bound keeps one player from filling the database.
std::string ReadParameters(const json& event, const std::string& where) {
    auto it = event.find("Parameters");
    // Missing and null both become "{}", so the stored text is an object either way.
    if (it == event.end() || it->is_null())
        return "{}";
    if (!it->is_object() || it->size() > kMaxParameters)
        throw BadParam(where + ".Parameters", "must be an object of at most 8 members");
    for (const auto& [key, value] : it->items()) {
        const bool text =
            value.is_string() && value.get_ref<const std::string&>().size() <= kMaxParameterText;
        // Null, arrays and nested objects fail here, which keeps the object flat.
        if (key.size() > kMaxNameLength || !(text || value.is_number() || value.is_boolean()))
            throw BadParam(where + ".Parameters." + key,
                           "must be a number, true or false, or a text of at most 64 characters");
    }
    return it->dump();
}

// where names the event in error texts, such as "Events[3].EventName", so the client can tell
// which one was refused.
store::AnalyticsEvent ReadEvent(const json& event, const std::string& where) {
    if (!event.is_object())
        throw BadParam(where, "must be an object");
    title::Params p(event);
    store::AnalyticsEvent out;
    const json* name = p.Find("EventName");
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > kMaxNameLength ||
        !OnlyCharacters(name->get<std::string>(), "_"))
        throw BadParam(where + ".EventName", "must be 1 to 64 letters, digits and \"_\"");
    out.name = name->get<std::string>();
    const json* time = p.Find("Timestamp");
    // A fraction such as 1.5 is refused. An unsigned number too large for int64 turns negative in
    // the conversion, as 9223372036854775808 does, and is refused as well.
    if (!time || !time->is_number_integer() || time->get<std::int64_t>() < 0)
        throw BadParam(where + ".Timestamp", "must be milliseconds since 1970");
    out.time = time->get<std::int64_t>();
    out.parameters = ReadParameters(event, where);
    return out;
}

}  // namespace

// 86399 gives "1970-01-01" and 86400 gives "1970-01-02". gmtime_r fills the local utc, so
// concurrent calls share no buffer.
std::string DayOf(store::UnixTime time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

store::AnalyticsBatch AnalyticsApi::ReadBatch(const http::Request& request,
                                              const store::Session& caller) const {
    const json body = engine::ParseJsonBounded(request.body);
    if (body.is_discarded() || !body.is_object())
        throw TitleError(ErrorCode::InvalidParams, "The body must be a JSON object");
    title::Params p(body);
    store::AnalyticsBatch batch;
    // Whatever the body says, the events are the caller's.
    batch.playFabId = caller.playFabId;
    // The day is that of receipt; an event's own Timestamp has no say in it.
    batch.day = DayOf(http::Now());
    batch.batchId = p.String("BatchId", 8, 64);
    if (!OnlyCharacters(batch.batchId, "-"))
        throw BadParam("BatchId", "may hold letters, digits and \"-\" only");
    const json* events = p.Find("Events");
    if (!events || !events->is_array() || events->empty())
        throw BadParam("Events", "must be a list of at least one event");
    // With the default limit 100 events pass and 101 are refused, before any event is read.
    if (events->size() > limits_.eventsPerBatch)
        throw BadParam("Events",
                       "holds more than " + std::to_string(limits_.eventsPerBatch) + " events");
    for (std::size_t i = 0; i < events->size(); ++i)
        batch.events.push_back(ReadEvent((*events)[i], "Events[" + std::to_string(i) + "]"));
    return batch;
}

http::Response AnalyticsApi::Handle(const http::Request& request) {
    if (request.path != kPath)
        return title::ErrorResponse(ErrorCode::InvalidRequest, "Unknown operation " + request.path);
    if (request.method != "POST")
        return title::ErrorResponse(ErrorCode::InvalidRequest, "Operations are called with POST",
                                    nullptr, 405);
    // The session is needed first, since the call rate is counted against it.
    auto session = auth_.Check(request);
    if (!session)
        return title::ErrorResponse(ErrorCode::NotAuthenticated,
                                    "This call needs the X-Authorization header of a login");
    if (!auth_.AllowCall(*session))
        return title::ErrorResponse(ErrorCode::APIClientRequestRateLimitExceeded,
                                    "Too many calls; try again later");
    try {
        const store::AnalyticsBatch batch = ReadBatch(request, *session);
        switch (store_.AddAnalytics(batch, limits_.eventsPerPlayerAndDay)) {
            // Thrown inside the try, so the handler below turns it into the answer like a fault in
            // the body.
            case store::AnalyticsResult::OverDailyLimit:
                throw TitleError(ErrorCode::APIClientRequestRateLimitExceeded,
                                 "Too many analytics events today; the batch was not stored");
            // A repeat is a success with nothing stored, so a client that lost the first answer
            // can resend its batch.
            case store::AnalyticsResult::Duplicate:
                return title::SuccessResponse({{"Stored", 0}, {"Duplicate", true}});
            case store::AnalyticsResult::Stored:
                break;
        }
        return title::SuccessResponse({{"Stored", batch.events.size()}, {"Duplicate", false}});
    } catch (const TitleError& e) {
        // Only TitleError becomes an answer here; other exceptions leave Handle.
        return title::ErrorResponse(e.code, e.what(), e.details, e.httpStatus);
    }
}

}  // namespace server::analytics
