#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/tasks/BackgroundTask.h"
#include "platform/AnalyticsQueue.h"

namespace engine {
class HttpClient;
struct HttpResponse;
}  // namespace engine

namespace platform {

struct UploadSettings {
    std::string serverUrl;                // empty: the events are only kept
    std::function<std::string()> ticket;  // the session ticket; empty while logged out
    double sendIntervalSeconds = 30;      // between sends, and before a retry
    std::size_t batchEvents = 100;        // the server's limit per batch
};

// Keeps the analytics events on disk and sends them in batches to the server's
// "/Event/WriteEvents", never on the frame: the file work runs as a background task, the
// sending through the HTTP client. One step runs at a time and owns the queue meanwhile; events
// recorded then wait in memory for the next step. A batch is committed only after the server's
// answer, so a lost answer or a crash sends it again under the same id.
class AnalyticsUploader {
  public:
    AnalyticsUploader(std::filesystem::path folder, UploadSettings settings,
                      engine::HttpClient& http);
    // Writes what is still in memory (on the calling thread: the program is ending).
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // The event with its parameters and the time now.
    void Record(const std::string& name, const nlohmann::json& parameters);
    // Drops every event not yet sent (the player withdrew consent).
    void Discard();
    // Frame step: starts the next file task or send when it is due.
    void Update(double dt);
    // No task and no send is running.
    bool Idle() const { return step_ == Step::Idle; }

  private:
    enum class Step { Idle, Working, Sending };
    struct Work {
        std::vector<nlohmann::json> append;
        bool discard = false;
        bool wantBatch = false;
        std::optional<AnalyticsQueue::Batch> commit;
    };
    bool SendDue() const;
    void StartWork(Work work);
    void WorkDone(bool wanted, std::optional<AnalyticsQueue::Batch> batch);
    void Send(AnalyticsQueue::Batch batch);
    void Answered(AnalyticsQueue::Batch batch, const engine::HttpResponse& response);

    std::shared_ptr<AnalyticsQueue> queue_;
    UploadSettings settings_;
    engine::HttpClient& http_;
    std::vector<nlohmann::json> buffer_;
    bool discard_ = false;
    std::optional<AnalyticsQueue::Batch> toCommit_;
    Step step_ = Step::Idle;
    double sinceSend_;
    bool moreWaiting_ = true;  // unsent events may be on disk
    engine::BackgroundTask task_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
