/*
 * Turns database score records into PlayerScore values and builds and reads the text entries that
 * scores are stored as. ParsePlayerScore accepts a score either as a plain integer or as an entry
 * string, and both go through NumberOf. A value that cannot be read becomes -1, the same number
 * that stands for having no score.
 */
#include "progression/PlayerScore.h"

#include <cctype>
#include <charconv>

namespace progression {
namespace {

constexpr size_t kPaddedDigits = 5;

// Both stored forms give the same number: the integer 42 and the text "00042_1700000000000" each
// return 42.
int64_t NumberOf(const nlohmann::json& value) {
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_string())
        return EntryScore(value.get<std::string>());
    return -1;
}

}  // namespace

int64_t PlayerScore::Score(rules::RuleSet ruleSet) const {
    return ruleSet == rules::RuleSet::English ? ScoreEn : ScoreBr;
}

const std::string& PlayerScore::FullScore(rules::RuleSet ruleSet) const {
    return ruleSet == rules::RuleSet::English ? FullScoreEn : FullScoreBr;
}

void PlayerScore::SetScore(rules::RuleSet ruleSet, int64_t score, std::string entry) {
    if (ruleSet == rules::RuleSet::English) {
        ScoreEn = score;
        FullScoreEn = std::move(entry);
    } else {
        ScoreBr = score;
        FullScoreBr = std::move(entry);
    }
}

const char* ScoreField(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::English ? PlayerScore::SCORE_EN : PlayerScore::SCORE_BR;
}

std::string EntryString(int64_t score, int64_t timeMilliseconds) {
    std::string digits = std::to_string(score < 0 ? 0 : score);
    // Score 42 at time 1700000000000 becomes "00042_1700000000000". A score of six digits or more
    // gets no padding and keeps its full length.
    if (digits.size() < kPaddedDigits)
        digits.insert(0, kPaddedDigits - digits.size(), '0');
    return digits + "_" + std::to_string(timeMilliseconds);
}

int64_t EntryScore(std::string_view entry) {
    // Without a "_" find returns npos, and substr then takes the whole text.
    const std::string_view number = entry.substr(0, entry.find('_'));
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The end check refuses trailing characters, so "12a_5" gives -1 and not 12.
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return -1;
    return value;
}

std::optional<PlayerScore> ParsePlayerScore(const std::string& playerId,
                                            const nlohmann::json& record) {
    if (!record.is_object() || record.empty())
        return std::nullopt;
    PlayerScore score;
    score.PlayerID = playerId;
    if (auto name = record.find(PlayerData::NAME); name != record.end() && name->is_string())
        score.Name = name->get<std::string>();
    for (rules::RuleSet ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        auto field = record.find(ScoreField(ruleSet));
        if (field == record.end())
            continue;
        // An integer field leaves the entry string empty, because it carries no submission time to
        // keep.
        score.SetScore(ruleSet, NumberOf(*field),
                       field->is_string() ? field->get<std::string>() : "");
    }
    // A value that is not text is kept as its JSON text, so the number 7 becomes "7".
    if (auto avatar = record.find(PlayerScore::AVATAR); avatar != record.end())
        score.AvatarSelection = avatar->is_string() ? avatar->get<std::string>() : avatar->dump();
    if (auto badge = record.find(PlayerScore::BADGE); badge != record.end())
        score.BadgeSelection = static_cast<int>(NumberOf(*badge));
    return score;
}

bool IsValidPlayerId(std::string_view id) {
    if (id.empty() || id.size() > 32)
        return false;
    // The cast matters because isxdigit is undefined for negative char values, which bytes above
    // 127 can be.
    for (char c : id)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace progression
