/*
 * Converts a player's statistics between the JSON record and the counter table. The three result
 * kinds are stored as one joined string each, while the other integers go through a table of field
 * names and member pointers that reading and writing share. Parsing is lenient: an absent field
 * keeps its default, and an unreadable number becomes -1.
 */
#include "progression/PlayerStatistics.h"

#include <charconv>

namespace progression {
namespace {

// Indexed by the numeric value of ResultKind, so the order here has to match that enum.
constexpr const char* kCounterFields[] = {"wins", "draws", "defeats"};
constexpr ResultKind kKinds[] = {ResultKind::Wins, ResultKind::Draws, ResultKind::Defeats};

// The whole text has to be a number: "12" gives 12, while "", "12x" and a value too large for int
// give -1.
int ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return text.empty() || error != std::errc() || end != text.data() + text.size() ? -1 : value;
}

int IntOf(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_string())
        return ParseInt(value.get_ref<const std::string&>());
    return -1;
}

bool BoolOf(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string())
        return value.get_ref<const std::string&>() == "true" ||
               value.get_ref<const std::string&>() == "True";
    return false;
}

// The integer fields of the record and where they live in it.
struct IntField {
    const char* name;
    // A pointer to member lets one loop read or write the field on whichever record it is given.
    int PlayerStatistics::*member;
};
// A row added here is picked up by both ToJson and ParsePlayerStatistics.
constexpr IntField kIntFields[] = {
    {"inAppTime", &PlayerStatistics::inAppTime},
    {"inGameTime", &PlayerStatistics::inGameTime},
    {"gamesInTotal", &PlayerStatistics::gamesInTotal},
    {"gamesQuit", &PlayerStatistics::gamesQuit},
    {"currentGameTurns", &PlayerStatistics::currentGameTurns},
    {"winStreak", &PlayerStatistics::winStreak},
};

}  // namespace

const char* CounterField(ResultKind kind) {
    return kCounterFields[static_cast<int>(kind)];
}

int PlayerStatistics::GetSum(StatsColumn column) const {
    int sum = 0;
    for (ResultKind kind : kKinds)
        sum += Counter(kind, column);
    return sum;
}

std::string PlayerStatistics::GetCounterString(ResultKind kind) const {
    const auto& row = Counters[static_cast<int>(kind)];
    std::string text;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            text += Separator;
        text += std::to_string(row[i]);
    }
    return text;
}

void PlayerStatistics::SetCounters(ResultKind kind, std::string_view text) {
    auto& row = Counters[static_cast<int>(kind)];
    // Cleared first, so parts missing from a short text read as 0 and nothing of the earlier row
    // remains.
    row.fill(0);
    for (size_t i = 0; i < row.size() && !text.empty(); ++i) {
        const size_t cut = text.find(Separator);
        row[i] = ParseInt(text.substr(0, cut));
        // Drops the part just read and its separator: "3_0_1_12" leaves "0_1_12". For "3__5" the
        // row becomes 3, -1, 5, 0, since the empty middle part is no number and the fourth part is
        // missing. Parts after the fourth are ignored.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
}

// PlayerID and Name are not put into the record; the id is passed separately when a record is
// parsed.
nlohmann::json PlayerStatistics::ToJson() const {
    nlohmann::json record = nlohmann::json::object();
    for (ResultKind kind : kKinds)
        record[CounterField(kind)] = GetCounterString(kind);
    for (const IntField& field : kIntFields)
        record[field.name] = this->*field.member;
    record["winAllDifficulties"] = winAllDifficulties;
    return record;
}

PlayerStatistics DefaultStatistics(const std::string& playerId) {
    PlayerStatistics statistics;
    statistics.PlayerID = playerId;
    statistics.winAllDifficulties = true;
    return statistics;
}

std::optional<PlayerStatistics> ParsePlayerStatistics(const std::string& playerId,
                                                      const nlohmann::json& record) {
    // An empty object is accepted here and yields zero counters, unlike in ParsePlayerScore, which
    // returns none for it.
    if (!record.is_object())
        return std::nullopt;
    PlayerStatistics statistics;
    statistics.PlayerID = playerId;
    if (auto name = record.find(PlayerData::NAME); name != record.end() && name->is_string())
        statistics.Name = name->get<std::string>();
    // A counter field that is not a string is skipped, which leaves its row at 0.
    for (ResultKind kind : kKinds)
        if (auto field = record.find(CounterField(kind));
            field != record.end() && field->is_string())
            statistics.SetCounters(kind, field->get_ref<const std::string&>());
    // A field that is present but neither an integer nor numeric text is set to -1, which tells it
    // apart from an absent one.
    for (const IntField& field : kIntFields)
        if (auto value = record.find(field.name); value != record.end())
            statistics.*field.member = IntOf(*value);
    if (auto value = record.find("winAllDifficulties"); value != record.end())
        statistics.winAllDifficulties = BoolOf(*value);
    return statistics;
}

}  // namespace progression
