/*
 * Turns a SaveStore into CBOR bytes and back, and keeps those bytes in one file on disk. Writing
 * encodes the whole store in memory before the file is touched. Reading goes the other way through
 * a chain of checks, from nesting depth over CBOR syntax, format mark and version to the single
 * fields and tokens, and the first check that fails ends it with a reason in `error`. ReadSaveGame
 * logs that reason and moves the refused file aside, so callers see either a complete store or
 * none.
 */
#include "session/SaveGameFile.h"

#include <exception>
#include <set>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/JsonDepth.h"
#include "engine/Log.h"

namespace session {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::string_view kFormat = "checkers-saved-game";
constexpr int kVersion = 1;
// Counted in nested maps and lists: record, TokenList and token make three, so 8 leaves room for
// added fields.
constexpr std::size_t kMaxNesting = 8;

// Used for TokenList entries and for Selection alike. The keys and number forms must match what
// ReadToken looks up.
OrderedJson TokenRecord(const rules::TokenData& token) {
    return {{"Owner", static_cast<int32_t>(token.Owner)},
            {"PosX", token.PosX},
            {"PosY", token.PosY},
            {"Rank", static_cast<int32_t>(token.Rank)},
            {"State", static_cast<int32_t>(token.State)}};
}

// Reads an integer field within [low, high]; false with the reason otherwise.
bool ReadInt(const Json& record, const char* key, int64_t low, int64_t high, int32_t& out,
             std::string& error) {
    // find is used because a plain lookup of an absent key would not give an answer that can be
    // tested here. `out` is written only after both checks have passed.
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer()) {
        error = std::string("field ") + key + " is missing or not a whole number";
        return false;
    }
    const int64_t value = it->get<int64_t>();
    if (value < low || value > high) {
        error = std::string("field ") + key + " is out of range: " + std::to_string(value);
        return false;
    }
    // The cast loses nothing as long as the caller's bounds lie within int32, as those of the
    // callers here do.
    out = static_cast<int32_t>(value);
    return true;
}

// Checks a range, not single enumerators: a number between low and high passes even if no
// enumerator has it, so the enum's numbering must stay without gaps there.
template <typename Enum>
bool ReadEnum(const Json& record, const char* key, Enum low, Enum high, Enum& out,
              std::string& error) {
    int32_t value = 0;
    if (!ReadInt(record, key, static_cast<int32_t>(low), static_cast<int32_t>(high), value, error))
        return false;
    out = static_cast<Enum>(value);
    return true;
}

// Fields are read in order and the first bad one stops the chain, so after a false `token` may be
// partly filled and must be dropped.
bool ReadToken(const Json& record, rules::TokenData& token, std::string& error) {
    if (!record.is_object()) {
        error = "a token record is not a map";
        return false;
    }
    // Only the two sides own tokens; a record without an owner is never saved.
    if (!ReadEnum(record, "Owner", rules::Players::Player1, rules::Players::Player2, token.Owner,
                  error) ||
        !ReadInt(record, "PosX", 1, 8, token.PosX, error) ||
        !ReadInt(record, "PosY", 1, 8, token.PosY, error) ||
        !ReadEnum(record, "Rank", rules::Promotions::Normal, rules::Promotions::King, token.Rank,
                  error) ||
        !ReadEnum(record, "State", rules::Specials::None, rules::Specials::Target, token.State,
                  error))
        return false;
    // Playable squares have an even coordinate sum: 1/1 gives 2 and passes, 1/2 gives 3 and is
    // refused.
    if ((token.PosX + token.PosY) % 2 != 0) {
        error = "a token stands on a light square: " + token.Position().ToString();
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeSaveGame(const SaveStore& store) {
    // Made a list explicitly, since a default value is null: a store without tokens must still
    // write an empty list, which the decoder asks for.
    OrderedJson tokens = OrderedJson::array();
    for (const rules::TokenData& token : store.TokenList)
        tokens.push_back(TokenRecord(token));
    // The ordered type keeps the fields in the order written here. Selection is written even when
    // there is none, as null, because the decoder refuses a record without that key.
    const OrderedJson record = {
        {"Format", kFormat},
        {"Version", kVersion},
        {"ActiveMode", static_cast<int32_t>(store.ActiveMode)},
        {"ActivePlayer", static_cast<int32_t>(store.ActivePlayer)},
        {"Color", static_cast<int32_t>(store.Color)},
        {"Difficulty", store.Difficulty},
        {"Selection", store.Selection ? TokenRecord(*store.Selection) : OrderedJson(nullptr)},
        {"TokenList", std::move(tokens)}};
    return OrderedJson::to_cbor(record);
}

std::optional<SaveStore> DecodeSaveGame(const std::vector<std::uint8_t>& bytes,
                                        std::string& error) {
    // The saved game nests three levels; anything far deeper would overflow the decoder's stack.
    if (!engine::CborDepthWithin(bytes, kMaxNesting)) {
        error = "nested too deeply";
        return std::nullopt;
    }
    // A plain Json is enough here because fields are looked up by name, so their order in the file
    // does not matter.
    Json record;
    // Strict parsing also refuses bytes left over after the record. With exceptions switched off,
    // a syntax error comes back as a discarded value, and the catch brings the remaining cases to
    // the same form.
    try {
        record = Json::from_cbor(bytes, /*strict=*/true, /*allow_exceptions=*/false);
    } catch (const nlohmann::json::exception&) {
        // Some refusals (a list longer than memory could hold) throw even so.
        record = Json(Json::value_t::discarded);
    }
    if (record.is_discarded()) {
        error = "not CBOR";
        return std::nullopt;
    }
    // The string test must come before get, which throws on a value of another type.
    auto format = record.is_object() ? record.find("Format") : record.end();
    if (!record.is_object() || format == record.end() || !format->is_string() ||
        format->get<std::string>() != kFormat) {
        error = "not a saved game";
        return std::nullopt;
    }
    // Both bounds are kVersion, so only that number passes: with version 1, a record marked 2
    // fails as "field Version is out of range: 2".
    int32_t version = 0;
    if (!ReadInt(record, "Version", kVersion, kVersion, version, error))
        return std::nullopt;

    SaveStore store;
    if (!ReadEnum(record, "ActiveMode", GameModes::PvC, GameModes::PvP, store.ActiveMode, error) ||
        !ReadEnum(record, "ActivePlayer", rules::Players::Undefined, rules::Players::None,
                  store.ActivePlayer, error) ||
        !ReadEnum(record, "Color", settings::ColorSelectionTypes::Black,
                  settings::ColorSelectionTypes::White, store.Color, error) ||
        !ReadInt(record, "Difficulty", INT32_MIN, INT32_MAX, store.Difficulty, error))
        return std::nullopt;

    auto selection = record.find("Selection");
    if (selection == record.end()) {
        error = "field Selection is missing";
        return std::nullopt;
    }
    // Null means that no token was selected; anything else must be a full token record.
    if (!selection->is_null()) {
        rules::TokenData token;
        if (!ReadToken(*selection, token, error))
            return std::nullopt;
        store.Selection = token;
    }

    auto tokens = record.find("TokenList");
    if (tokens == record.end() || !tokens->is_array()) {
        error = "field TokenList is missing or not a list";
        return std::nullopt;
    }
    // One number per square: PosX is at most 8, so adding 100 times PosY cannot collide. Square
    // 3/5 gives 503 and 5/3 gives 305. insert reports false when the number is already there.
    std::set<int32_t> squares;
    for (const Json& entry : *tokens) {
        rules::TokenData token;
        if (!ReadToken(entry, token, error))
            return std::nullopt;
        if (!squares.insert(token.PosX + 100 * token.PosY).second) {
            error = "two tokens on " + token.Position().ToString();
            return std::nullopt;
        }
        store.TokenList.push_back(token);
    }
    return store;
}

bool WriteSaveGame(const std::filesystem::path& file, const SaveStore& store) {
    // Encoding can throw, for instance when memory runs out; callers get false for that as for a
    // failed write.
    try {
        const std::vector<std::uint8_t> bytes = EncodeSaveGame(store);
        return engine::WriteFileAtomically(
            file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("[GameMode] Game could not be saved: ") + ex.what());
        return false;
    }
}

std::optional<SaveStore> ReadSaveGame(const std::filesystem::path& file) {
    try {
        // The overload with an error code keeps a failed query from throwing.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec))
            return std::nullopt;
        // Stands when no content could be read; a refusal by DecodeSaveGame replaces it.
        std::string error = "the file cannot be read";
        std::optional<SaveStore> store;
        if (auto content = engine::ReadWholeFile(file))
            store =
                DecodeSaveGame(std::vector<std::uint8_t>(content->begin(), content->end()), error);
        if (store)
            return store;
        // Moving the file frees its name, so the next save does not overwrite the refused one.
        const auto aside = engine::KeepAside(file);
        engine::Log::Error("[GameMode] Saved game not loaded (" + error + "); " +
                           (aside ? "kept aside as " + aside->filename().string()
                                  : std::string("it could not be moved aside")));
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("[GameMode] Saved game not loaded: ") + ex.what());
    }
    return std::nullopt;
}

bool DeleteSaveGame(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path temp = file;
    // Appends to the full name, giving "gamesave.save.tmp" for "gamesave.save", where replacing
    // the extension would give another file.
    temp += ".tmp";
    std::filesystem::remove(temp, ec);
    // Overwrites ec, so the result tells of the saved game alone. Removing a file that is not
    // there is no error, which makes a second delete succeed too.
    std::filesystem::remove(file, ec);
    if (ec) {
        engine::Log::Error("[GameMode] Saved game could not be deleted: " + ec.message());
        return false;
    }
    return true;
}

}  // namespace session
