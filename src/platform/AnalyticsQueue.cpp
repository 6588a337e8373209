#include "platform/AnalyticsQueue.h"

#include <fstream>
#include <random>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace platform {
namespace {

using nlohmann::json;

std::string NewBatchId() {
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += kHex[random() % 16];
    return id;
}

}  // namespace

AnalyticsQueue::AnalyticsQueue(std::filesystem::path folder)
    : events_(folder / "analytics.jsonl"), state_(folder / "analytics-sent.json") {
    CutTornLine();
}

// A crash in the middle of an append leaves half a line; the next append would glue onto it.
void AnalyticsQueue::CutTornLine() const {
    const auto text = engine::ReadWholeFile(events_);
    if (!text || text->empty() || text->back() == '\n')
        return;
    const auto lastBreak = text->rfind('\n');
    std::error_code ec;
    std::filesystem::resize_file(events_, lastBreak == std::string::npos ? 0 : lastBreak + 1, ec);
    engine::Log::Warning("[Analytics] Dropped an unfinished event line");
}

std::uintmax_t AnalyticsQueue::Size() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(events_, ec);
    return ec ? 0 : size;
}

AnalyticsQueue::State AnalyticsQueue::Load() const {
    State state;
    const auto text = engine::ReadWholeFile(state_);
    const json value = text ? json::parse(*text, nullptr, false) : json();
    if (value.is_object()) {
        state.offset = value.value("offset", std::uintmax_t{0});
        if (value.contains("pending") && value["pending"].is_object()) {
            state.pendingId = value["pending"].value("id", std::string());
            state.pendingEnd = value["pending"].value("end", std::uintmax_t{0});
        }
    }
    // The file was emptied after everything in it was sent.
    if (state.offset > Size() || (state.pendingId && state.pendingEnd > Size()))
        state = State{};
    return state;
}

bool AnalyticsQueue::Save(const State& state) const {
    json value = {{"offset", state.offset}};
    if (state.pendingId)
        value["pending"] = {{"id", *state.pendingId}, {"end", state.pendingEnd}};
    return engine::WriteFileAtomically(state_, value.dump() + "\n");
}

bool AnalyticsQueue::Append(const std::vector<json>& events) {
    std::string lines;
    for (const json& event : events)
        lines += event.dump() + "\n";
    std::ofstream out(events_, std::ios::binary | std::ios::app);
    out << lines;
    out.flush();
    if (!out) {
        engine::Log::Error("[Analytics] Cannot write " + events_.string());
        return false;
    }
    return true;
}

// Lines from `from` on: to the offset `to`, or up to maxEvents lines. Lines that are no JSON
// object are skipped, and count as sent with the batch.
AnalyticsQueue::Batch AnalyticsQueue::Read(std::uintmax_t from, std::optional<std::uintmax_t> to,
                                           std::size_t maxEvents) const {
    Batch batch;
    batch.end = from;
    std::ifstream in(events_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::string line;
    while ((to ? batch.end < *to : batch.events.size() < maxEvents) && std::getline(in, line)) {
        if (in.eof())
            break;  // no line break yet: still being written
        batch.end += line.size() + 1;
        json event = json::parse(line, nullptr, false);
        if (event.is_object())
            batch.events.push_back(std::move(event));
        else
            engine::Log::Warning("[Analytics] Skipped a damaged event line");
    }
    return batch;
}

std::optional<AnalyticsQueue::Batch> AnalyticsQueue::NextBatch(std::size_t maxEvents) {
    State state = Load();
    if (state.pendingId) {
        Batch batch = Read(state.offset, state.pendingEnd, maxEvents);
        batch.id = *state.pendingId;
        return batch;
    }
    Batch batch = Read(state.offset, std::nullopt, maxEvents);
    if (batch.end == state.offset)
        return std::nullopt;
    batch.id = NewBatchId();
    state.pendingId = batch.id;
    state.pendingEnd = batch.end;
    if (!Save(state))
        return std::nullopt;
    return batch;
}

bool AnalyticsQueue::Commit(const Batch& batch) {
    State state = Load();
    if (!state.pendingId || *state.pendingId != batch.id)
        return false;
    state = State{batch.end, std::nullopt, 0};
    if (!Save(state))
        return false;
    if (state.offset == Size()) {
        // Everything is sent: start the file again. A crash before the state follows leaves
        // an offset past the end, which Load reads as the start.
        std::error_code ec;
        std::filesystem::resize_file(events_, 0, ec);
        if (!ec)
            Save(State{});
    }
    return true;
}

void AnalyticsQueue::Clear() {
    std::error_code ec;
    std::filesystem::resize_file(events_, 0, ec);
    Save(State{});
}

}  // namespace platform
