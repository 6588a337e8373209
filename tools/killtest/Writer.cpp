/*
 * Drives one player's writes against the server and keeps a local record of what was acknowledged,
 * to compare with what the server holds later. Login must come first, since it fills in the
 * ticket, the entity and the starting counter that the writes use. Run then alternates counter and
 * record writes, each passing through Until for the retries and Applied for the verdict. Check
 * reads the same data back and compares it with counter_ and records_, so it belongs after Run has
 * returned.
 */
#include "Writer.h"

#include <chrono>
#include <thread>

namespace killtest {

using nlohmann::json;

namespace {

// Long enough for a killed instance to come back on a loaded machine.
constexpr auto kAnswerDeadline = std::chrono::seconds(60);

// These outcomes say nothing final about the request, so it is sent again. Others, such as 200 or
// 409, go back to the caller to judge.
bool Retryable(unsigned status) {
    return status == 0 || status == 429 || status >= 500;
}

// The answer's JSON; an empty object for no answer or one that is not an object, so that
// look-ups of missing members read as absent.
json Body(const Answer& answer) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
    // object and so becomes the empty one.
    auto body = json::parse(answer.body, nullptr, false);
    return body.is_object() ? body : json::object();
}

json Member(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_object() ? *it : json::object();
}

}  // namespace

// Sends the same call until an answer is final, so a write keeps its request id over all attempts.
// The port is asked for anew each time, which lets a retry reach another instance. A round in
// which no port is up counts as a retry too. After the deadline the result is an Answer with
// status 0.
Answer Writer::Until(const Call& call, bool& retried) {
    auto end = std::chrono::steady_clock::now() + kAnswerDeadline;
    retried = false;
    while (std::chrono::steady_clock::now() < end) {
        if (auto port = ports_(index_)) {
            auto answer = Send(port, call);
            if (!Retryable(answer.status))
                return answer;
        }
        retried = true;
        ++counts_.retried;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

bool Writer::Login() {
    // The device id depends only on the index, so a later program run logs in with the same one,
    // unlike the request ids, which carry the run's prefix.
    json body = {{"AndroidDeviceId", "killtest-writer-" + std::to_string(index_)},
                 {"CreateAccount", true}};
    bool retried = false;
    auto answer = Until({"POST",
                         "/Client/LoginWithAndroidDeviceID",
                         body.dump(),
                         {{"Content-Type", "application/json"}}},
                        retried);
    auto data = Member(Body(answer), "data");
    if (answer.status != 200 || data.empty()) {
        errors_.push_back("login failed: " + answer.body);
        return false;
    }
    playFabId_ = data["PlayFabId"];
    ticket_ = data["SessionTicket"];
    entity_ = data["EntityToken"]["Entity"];
    auto objects = Body(
        Until(Authorized("POST", "/Object/GetObjects", json{{"Entity", entity_}}.dump()), retried));
    counter_ = Member(objects, "data").value("ProfileVersion", 0);
    return true;
}

Call Writer::Authorized(std::string method, std::string target, std::string body) const {
    return {std::move(method),
            std::move(target),
            std::move(body),
            {{"Content-Type", "application/json"}, {"X-Authorization", ticket_}}};
}

void Writer::Run(const std::atomic<bool>& stop) {
    // stop is looked at only between writes, so a write in progress is always settled before the
    // thread ends. A recorded error also ends the loop, until TakeErrors empties the list.
    while (!stop && errors_.empty()) {
        auto id = idPrefix_ + "-w" + std::to_string(index_) + "-" + std::to_string(++seq_);
        // Odd numbers write the counter and even ones a record: with prefix 77, writer 2 sends
        // 77-w2-1 as a counter write, then 77-w2-2 as a record.
        if (seq_ % 2)
            WriteCounter(id);
        else
            WriteRecord(id, seq_);
    }
}

// Without the replay header only a 200 counts. With it, the write must have been retried, and the
// status must be 409 for answer-lost or 200 for any other value.
bool Writer::Applied(const Answer& answer, bool retried) {
    auto replayed = answer.headers.find("x-request-replayed");
    if (replayed == answer.headers.end())
        return answer.status == 200;
    if (!retried)
        return false;  // a first attempt can never be a replay
    if (replayed->second == "answer-lost") {
        ++counts_.answerLost;
        return answer.status == 409;
    }
    ++counts_.replayed;
    return answer.status == 200;
}

void Writer::WriteCounter(const std::string& id) {
    // With counter_ at 4 this stores n = 5 and expects version 4. The write should leave version
    // 5, so applying it twice cannot go unnoticed.
    json body = {{"Entity", entity_},
                 {"Objects", {{{"ObjectName", "counter"}, {"DataObject", {{"n", counter_ + 1}}}}}},
                 {"ExpectedProfileVersion", counter_}};
    auto call = Authorized("POST", "/Object/SetObjects", body.dump());
    call.headers["X-Request-Id"] = id;
    bool retried = false;
    auto answer = Until(call, retried);
    if (!Applied(answer, retried)) {
        errors_.push_back(id + " (counter " + std::to_string(counter_ + 1) +
                          ") refused: " + std::to_string(answer.status) + " " + answer.body);
        return;
    }
    // A missing version becomes null, which differs from every number and so is reported below. An
    // accepted 409 is not compared.
    auto version = Member(Body(answer), "data").value("ProfileVersion", json());
    if (answer.status == 200 && version != counter_ + 1) {
        errors_.push_back(id + " answered version " + version.dump() + ", expected " +
                          std::to_string(counter_ + 1));
        return;
    }
    // Moves on only after acceptance, so counter_ stays equal to the last acknowledged version.
    ++counter_;
    ++counts_.acknowledged;
    // Atomic, unlike counts_, because the main thread polls it while this one is writing.
    ++acknowledged_;
}

void Writer::WriteRecord(const std::string& id, int seq) {
    json record = {{"seq", seq}, {"writer", index_}};
    auto call =
        Authorized("PUT", "/db/all_matches/" + playFabId_ + "/" + std::to_string(seq) + ".json",
                   record.dump());
    call.headers["X-Request-Id"] = id;
    bool retried = false;
    auto answer = Until(call, retried);
    if (!Applied(answer, retried)) {
        errors_.push_back(id + " refused: " + std::to_string(answer.status) + " " + answer.body);
        return;
    }
    records_.push_back(seq);
    ++counts_.acknowledged;
    ++acknowledged_;
}

Writer::Findings Writer::Check() {
    Findings found;
    bool retried = false;
    auto objects = Member(
        Body(Until(Authorized("POST", "/Object/GetObjects", json{{"Entity", entity_}}.dump()),
                   retried)),
        "data");
    auto who = "writer " + std::to_string(index_) + ": ";
    // Below what was acknowledged is a loss; above it, a write applied that was never answered
    // (every write here is answered before the next one starts, so that is a fault too).
    auto version = objects.value("ProfileVersion", -1);
    auto n = Member(Member(Member(objects, "Objects"), "counter"), "DataObject").value("n", 0);
    auto text = who + "profile version " + std::to_string(version) + ", counter " +
                std::to_string(n) + ", acknowledged " + std::to_string(counter_);
    if (version < counter_ || n < counter_)
        found.lost.push_back(text);
    else if (version != counter_ || n != counter_)
        found.wrong.push_back(text);
    auto tree =
        Body(Until(Authorized("GET", "/db/all_matches/" + playFabId_ + ".json", ""), retried));
    // records_ is never emptied, so each check also covers the records of earlier runs.
    for (int seq : records_) {
        auto key = std::to_string(seq);
        if (!tree.is_object() || !tree.contains(key) ||
            tree[key] != json{{"seq", seq}, {"writer", index_}})
            found.lost.push_back(who + "record " + key);
    }
    return found;
}

}  // namespace killtest
