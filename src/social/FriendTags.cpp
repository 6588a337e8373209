/*
 * Turns the string tags of a friend list entry into a relation, a presence flag and a rule set.
 * Each reader walks the tags in list order, returns at the first one that decides and falls back
 * to a fixed answer when none does. Timed relation tags and presence tags both get their age from
 * ParseMillis and the caller's nowMs, so the result depends on the arguments alone.
 */
#include "social/FriendTags.h"

#include <array>
#include <charconv>
#include <utility>

namespace social {

namespace {

// Compared as whole strings, so the order here is free and "Invite_5000" passes by "Invite" and
// goes on to TimedTag. A bare "Invite" matches here and carries no time, so it does not expire.
constexpr std::array<std::pair<std::string_view, FriendState>, 9> kPlainTags{{
    {FriendTags::NORMAL, FriendState::Normal},
    {FriendTags::ADD_ACCEPT, FriendState::RequestAccepted},
    {FriendTags::ADD_DECLINE, FriendState::RequestDeclined},
    {FriendTags::INVITE_ACCEPT, FriendState::InviteAccepted},
    {FriendTags::INVITE_DECLINE, FriendState::InviteDeclined},
    {FriendTags::ADD, FriendState::Requested},
    {FriendTags::INVITE, FriendState::Invited},
    {FriendTags::ADD_WAIT, FriendState::Request},
    {FriendTags::INVITE_WAIT, FriendState::Invite},
}};

// The largest int64_t, 9223372036854775807, has 19 digits; a 19-digit number above it is left for
// from_chars to reject.
constexpr std::size_t kMaxDigits = 19;

std::optional<FriendState> PlainTag(std::string_view tag) {
    for (const auto& [name, state] : kPlainTags)
        if (tag == name)
            return state;
    return std::nullopt;
}

// "Invite_<ms>" or "InviteWait_<ms>" while live; none for anything else.
std::optional<FriendState> TimedTag(std::string_view tag, int64_t nowMs, int aliveSeconds) {
    const std::size_t split = tag.find('_');
    if (split == std::string_view::npos)
        return std::nullopt;
    const std::optional<int64_t> sent = ParseMillis(tag.substr(split + 1));
    // An age equal to the limit still counts: with 180 seconds, a tag sent at 1000 is live at
    // 181000 and dropped at 181001. Widening before the multiplication keeps the product from
    // overflowing int.
    if (!sent || nowMs - *sent > int64_t{aliveSeconds} * 1000)
        return std::nullopt;
    const std::string_view name = tag.substr(0, split);
    if (name == FriendTags::INVITE)
        return FriendState::Invited;
    if (name == FriendTags::INVITE_WAIT)
        return FriendState::Invite;
    return std::nullopt;
}

// The tag's name after the title prefix (everything up to the second "."), or none.
std::optional<std::string_view> PresenceName(std::string_view value) {
    const std::size_t first = value.find('.');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::size_t second = value.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    // "title.ab.game_7" gives "game_7". The view points into the caller's string and must not
    // outlive it.
    return value.substr(second + 1);
}

}  // namespace

const char* FriendStateName(FriendState state) {
    switch (state) {
        case FriendState::Normal:
            return "Normal";
        case FriendState::RequestAccepted:
            return "RequestAccepted";
        case FriendState::RequestDeclined:
            return "RequestDeclined";
        case FriendState::InviteAccepted:
            return "InviteAccepted";
        case FriendState::InviteDeclined:
            return "InviteDeclined";
        case FriendState::Requested:
            return "Requested";
        case FriendState::Invited:
            return "Invited";
        case FriendState::Request:
            return "Request";
        case FriendState::Invite:
            return "Invite";
    }
    return "Unknown";
}

std::optional<int64_t> ParseMillis(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxDigits)
        return std::nullopt;
    int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // from_chars stops at the first character it cannot use and accepts a minus sign, so "12a"
    // fails on ptr and "-5" on the sign check.
    if (ec != std::errc() || ptr != end || value < 0)
        return std::nullopt;
    return value;
}

FriendState ParseInfo(const std::vector<std::string>& tags, int64_t nowMs, int inviteAliveSeconds) {
    for (const std::string& tag : tags) {
        if (auto plain = PlainTag(tag))
            return *plain;
        // An expired or unreadable timed tag yields none, so a later tag can still decide.
        if (auto timed = TimedTag(tag, nowMs, inviteAliveSeconds))
            return *timed;
    }
    return FriendState::Normal;
}

bool ParseOnlineState(const std::vector<std::string>& profileTags, bool inGame, int64_t nowMs,
                      int aliveSeconds) {
    for (const std::string& value : profileTags) {
        const std::optional<std::string_view> name = PresenceName(value);
        if (!name)
            continue;
        const bool game = name->starts_with("game_");
        if (!game && (inGame || !name->starts_with("time_")))
            continue;
        // Both prefixes are five characters long, so one offset serves either.
        const std::optional<int64_t> since = ParseMillis(name->substr(5));
        if (!since)
            continue;  // a bad tag is skipped; the next one of its kind may be good
        // The limit itself is excluded here, unlike in TimedTag: with 80 seconds an age of 79999
        // ms counts and 80000 does not.
        return nowMs - *since < int64_t{aliveSeconds} * 1000;
    }
    return false;
}

rules::RuleSet ParseRuleSet(const std::vector<std::string>& tags) {
    // The call needs its rules:: qualifier, since the plain name would find this function, which
    // takes the whole list.
    for (const std::string& tag : tags)
        if (auto ruleSet = rules::ParseRuleSet(tag))
            return *ruleSet;
    return rules::RuleSet::Brazilian;
}

}  // namespace social
