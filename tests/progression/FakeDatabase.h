/*
 * Replaces the remote database with queues that the tests answer by hand. Read() and Call() only
 * store the request; AnswerRead() and AnswerCall() take the oldest one, run its handler at once
 * and return the request for inspection. Listen() keeps the latest path and handler, so a test can
 * push changes through onChange. Answering with nothing pending is not allowed, as both helpers
 * take the front of their queue unchecked.
 */
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "progression/FirebaseConnector.h"
#include "progression/FirebaseDatabase.h"

namespace progression::test {

// A database that keeps every request until the test answers it, in the order they came.
class FakeDatabase : public FirebaseDatabase {
  public:
    struct PendingRead {
        std::string Path;
        DatabaseQuery Query;
        ResultHandler Done;
    };
    struct PendingCall {
        std::string Function;
        nlohmann::json Data;
        FunctionHandler Done;
    };
    // The handle's lifetime is the stream's: creating it sets the shared flag and destroying it
    // clears the flag, which a test reads through streamOpen.
    struct Stream : DatabaseListener {
        explicit Stream(std::shared_ptr<bool> open) : Open(std::move(open)) { *Open = true; }
        ~Stream() override { *Open = false; }
        std::shared_ptr<bool> Open;
    };

    void Read(const std::string& path, const DatabaseQuery& query, ResultHandler done) override {
        reads.push_back({path, query, std::move(done)});
    }
    std::unique_ptr<DatabaseListener> Listen(const std::string& path,
                                             ResultHandler onValue) override {
        listened = path;
        onChange = std::move(onValue);
        return std::make_unique<Stream>(streamOpen);
    }
    // Direct writes are dropped and their handlers never run. A test that needs them overrides
    // these in a derived fake.
    void Set(const std::string&, const nlohmann::json&, ResultHandler) override {}
    void Update(const std::string&, const nlohmann::json&, ResultHandler) override {}
    void Remove(const std::string&, ResultHandler) override {}
    void Call(const std::string& function, const nlohmann::json& data,
              FunctionHandler done) override {
        calls.push_back({function, data, std::move(done)});
    }

    // Answers the oldest read with a value, or with a failure when `ok` is false.
    PendingRead AnswerRead(nlohmann::json value, bool ok = true) {
        // The request leaves the queue before its handler runs, so a handler that starts another
        // read appends it behind the others.
        PendingRead read = std::move(reads.front());
        reads.pop_front();
        DatabaseResult result;
        result.Ok = ok;
        result.Value = std::move(value);
        if (!ok)
            result.Error = "connection reset";
        read.Done(std::move(result));
        return read;
    }
    PendingCall AnswerCall(bool ok = true, nlohmann::json data = nullptr,
                           std::string status = "UNAVAILABLE") {
        PendingCall call = std::move(calls.front());
        calls.pop_front();
        FunctionResult result;
        result.Ok = ok;
        result.Data = std::move(data);
        if (!ok)
            result.ErrorStatus = std::move(status);
        call.Done(std::move(result));
        return call;
    }

    std::deque<PendingRead> reads;
    std::deque<PendingCall> calls;
    std::string listened;
    ResultHandler onChange;
    // One flag serves every stream of this fake. After a switch it reads true only if the old
    // handle was destroyed before the new one was made.
    std::shared_ptr<bool> streamOpen = std::make_shared<bool>(false);
};

// A connector that holds a fake database, as the services find it once the platform is ready.
struct ConnectedFake {
    ConnectedFake() {
        auto database = std::make_unique<FakeDatabase>();
        // Taken before the move: the connector owns the database from then on, and db only points
        // at it.
        db = database.get();
        connector.Init(std::move(database));
    }
    FirebaseConnector connector;
    FakeDatabase* db = nullptr;
};

}  // namespace progression::test
