#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace progression {

// Which children of a node a read selects. Without OrderBy the node is read whole.
struct DatabaseQuery {
    std::string OrderBy;  // "$key", "$value" or a child path such as "score"
    std::optional<nlohmann::json> StartAt;
    std::optional<nlohmann::json> EndAt;
    std::optional<nlohmann::json> EqualTo;
    std::optional<int> LimitToFirst;
    std::optional<int> LimitToLast;
};

// The outcome of a read or write: the value at the path (null when absent), or why it failed.
struct DatabaseResult {
    bool Ok = false;
    nlohmann::json Value;
    std::string Error;
};

// The outcome of a callable function: its result, or the error status ("PERMISSION_DENIED") and
// message.
struct FunctionResult {
    bool Ok = false;
    nlohmann::json Data;
    std::string ErrorStatus;
    std::string ErrorMessage;
};

// A running change stream; destroying it stops the stream.
class DatabaseListener {
  public:
    virtual ~DatabaseListener() = default;
};

// The database of scores, ranks, statistics, achievements, match history and version data, and
// its callable functions. Every completion runs on the main thread after the call returned;
// failures are reported, never retried.
class FirebaseDatabase {
  public:
    using ResultHandler = std::function<void(DatabaseResult)>;
    using FunctionHandler = std::function<void(FunctionResult)>;

    virtual ~FirebaseDatabase() = default;

    // Reads once. `path` is "a/b/c" with segments of letters, digits, '_' and '-'.
    virtual void Read(const std::string& path, const DatabaseQuery& query, ResultHandler done) = 0;
    // The value once, then again after each change. A failure is reported once and ends the
    // stream.
    [[nodiscard]] virtual std::unique_ptr<DatabaseListener> Listen(const std::string& path,
                                                                   ResultHandler onValue) = 0;
    // Direct writes, where the game owns the data (its own match history).
    virtual void Set(const std::string& path, const nlohmann::json& value, ResultHandler done) = 0;
    virtual void Update(const std::string& path, const nlohmann::json& members,
                        ResultHandler done) = 0;
    virtual void Remove(const std::string& path, ResultHandler done) = 0;

    virtual void Call(const std::string& function, const nlohmann::json& data,
                      FunctionHandler done) = 0;
};

}  // namespace progression
