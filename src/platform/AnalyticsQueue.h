#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

// The analytics events waiting for the server, kept on disk so that nothing is lost while
// offline or when the program ends: "analytics.jsonl" holds one event per line, appended;
// "analytics-sent.json" the offset of the first line not yet acknowledged and the batch on its
// way. A batch keeps its id until the server's answer is committed, so a batch sent again after
// a crash or a lost answer is the same batch, which the server stores once.
// Used by one thread at a time.
class AnalyticsQueue {
  public:
    struct Batch {
        std::string id;
        std::uintmax_t end = 0;  // the offset after its last line
        std::vector<nlohmann::json> events;
    };

    explicit AnalyticsQueue(std::filesystem::path folder);

    // Appends each event as a line; false (logged) when the file cannot be written.
    bool Append(const std::vector<nlohmann::json>& events);
    // The batch sent last and not committed, else up to maxEvents of the first unsent lines
    // under a new id; none when nothing is waiting. The batch is on record before it is
    // answered.
    std::optional<Batch> NextBatch(std::size_t maxEvents);
    // The server has the batch: its lines count as sent.
    bool Commit(const Batch& batch);
    // Drops every unsent event.
    void Clear();

    const std::filesystem::path& EventsFile() const { return events_; }

  private:
    struct State {
        std::uintmax_t offset = 0;
        std::optional<std::string> pendingId;
        std::uintmax_t pendingEnd = 0;
    };
    State Load() const;
    bool Save(const State& state) const;
    void CutTornLine() const;
    std::uintmax_t Size() const;
    Batch Read(std::uintmax_t from, std::optional<std::uintmax_t> to, std::size_t maxEvents) const;

    std::filesystem::path events_;
    std::filesystem::path state_;
};

}  // namespace platform
