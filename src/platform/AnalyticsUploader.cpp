/*
 * Collects events in memory and moves them to the server by way of the queue on disk. Update
 * gathers what has piled up into one file task, WorkDone passes the batch that task returns to
 * Send, and Answered leaves an accepted or refused batch in toCommit_ for the next task to commit.
 * Update starts nothing until step_ is Idle again. The file task works only on what it captured,
 * not on the uploader's members.
 */
#include "platform/AnalyticsUploader.h"

#include <chrono>

#include "engine/Log.h"
#include "engine/net/HttpClient.h"

namespace platform {
namespace {

using nlohmann::json;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A refusal of the batch itself: sending it again would be refused again.
bool Refused(const engine::HttpResponse& response) {
    // A 401 or a 500 says nothing against the batch, so it stays pending and is tried again.
    return response.status == 400;
}

}  // namespace

// The timer starts full and moreWaiting_ starts true, so events left on disk by an earlier run can
// go out on the first Update.
AnalyticsUploader::AnalyticsUploader(std::filesystem::path folder, UploadSettings settings,
                                     engine::HttpClient& http)
    : queue_(std::make_shared<AnalyticsQueue>(std::move(folder))),
      settings_(std::move(settings)),
      http_(http),
      sinceSend_(settings_.sendIntervalSeconds) {}

AnalyticsUploader::~AnalyticsUploader() {
    *alive_ = false;
    task_ = engine::BackgroundTask();  // waits for the running file work
    // Without this an already answered batch would still be pending on disk and go out again in
    // the next run.
    if (toCommit_)
        queue_->Commit(*toCommit_);
    if (discard_)
        queue_->Clear();
    else if (!buffer_.empty())
        queue_->Append(buffer_);
}

void AnalyticsUploader::Record(const std::string& name, const json& parameters) {
    buffer_.push_back({{"EventName", name},
                       {"Timestamp", NowMs()},
                       {"Parameters", parameters.is_object() ? parameters : json::object()}});
}

void AnalyticsUploader::Discard() {
    buffer_.clear();
    discard_ = true;
}

// An unset ticket function is ruled out before the call, because calling an empty std::function
// throws.
bool AnalyticsUploader::SendDue() const {
    return moreWaiting_ && !settings_.serverUrl.empty() && settings_.ticket &&
           !settings_.ticket().empty() && sinceSend_ >= settings_.sendIntervalSeconds;
}

void AnalyticsUploader::Update(double dt) {
    sinceSend_ += dt;
    if (step_ != Step::Idle)
        return;
    const bool send = SendDue();
    if (buffer_.empty() && !discard_ && !toCommit_ && !send)
        return;
    Work work;
    work.append = std::move(buffer_);
    // A moved-from vector has no guaranteed content; clearing it makes sure no event is written
    // twice.
    buffer_.clear();
    work.discard = std::exchange(discard_, false);
    work.commit = std::exchange(toCommit_, std::nullopt);
    work.wantBatch = send;
    if (!work.append.empty())
        moreWaiting_ = true;
    StartWork(std::move(work));
}

void AnalyticsUploader::StartWork(Work work) {
    step_ = Step::Working;
    const bool wanted = work.wantBatch;
    task_ = engine::BackgroundTask::Start(
        [queue = queue_, work = std::move(work), batchEvents = settings_.batchEvents](
            std::stop_token) -> std::optional<AnalyticsQueue::Batch> {
            // The commit comes before NextBatch, which would otherwise return the same pending
            // batch again.
            if (work.commit)
                queue->Commit(*work.commit);
            // Clearing before appending keeps the events that were recorded after Discard.
            if (work.discard)
                queue->Clear();
            if (!work.append.empty())
                queue->Append(work.append);
            return work.wantBatch ? queue->NextBatch(batchEvents) : std::nullopt;
        },
        [this, wanted](engine::TaskId, std::optional<AnalyticsQueue::Batch> batch) {
            WorkDone(wanted, std::move(batch));
        },
        http_.CompletionDispatcher());
}

void AnalyticsUploader::WorkDone(bool wanted, std::optional<AnalyticsQueue::Batch> batch) {
    step_ = Step::Idle;
    if (!batch) {
        // A task that only wrote or committed also returns no batch, and that must not be read as
        // an empty queue.
        if (wanted) {
            // Everything is sent; what comes now waits for the next round.
            moreWaiting_ = false;
            sinceSend_ = 0;
        }
        return;
    }
    if (batch->events.empty()) {
        // Only damaged lines: nothing to send, they count as sent.
        toCommit_ = std::move(batch);
        return;
    }
    Send(std::move(*batch));
}

void AnalyticsUploader::Send(AnalyticsQueue::Batch batch) {
    step_ = Step::Sending;
    engine::HttpRequest request;
    request.method = "POST";
    request.url = settings_.serverUrl + "/Event/WriteEvents";
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Authorization", settings_.ticket()}};
    request.body = json{{"BatchId", batch.id}, {"Events", batch.events}}.dump();
    std::weak_ptr<bool> alive = alive_;
    http_.Send(std::move(request),
               [this, alive, batch = std::move(batch)](engine::HttpResponse response) mutable {
                   // Only the uploader owns alive_, so the lock fails once it is destroyed and a
                   // late answer does not touch `this`.
                   if (alive.lock())
                       Answered(std::move(batch), response);
               });
}

void AnalyticsUploader::Answered(AnalyticsQueue::Batch batch,
                                 const engine::HttpResponse& response) {
    step_ = Step::Idle;
    const std::size_t count = batch.events.size();
    if (response.status == 200) {
        engine::Log::Info("[Analytics] Sent " + std::to_string(count) + " events");
        // sinceSend_ is left as it is, so the next send is already due: with 250 events waiting
        // and batches of 100, sends of 100, 100 and 50 follow one another, and a fourth task finds
        // nothing and restarts the interval.
        toCommit_ = std::move(batch);
        return;  // the next batch follows at once
    }
    if (Refused(response)) {
        engine::Log::Warning("[Analytics] The server refused " + std::to_string(count) +
                             " events; they are dropped: " + response.body);
        // A refused batch left pending would be returned by every NextBatch and hold up all events
        // behind it.
        toCommit_ = std::move(batch);
        return;
    }
    engine::Log::Warning(
        "[Analytics] Send failed (" +
        (response.Answered() ? "status " + std::to_string(response.status) : response.error) +
        "); the events are kept for later");
    // The batch is still pending on disk, so after a full interval NextBatch returns it under the
    // same id.
    sinceSend_ = 0;
}

}  // namespace platform
