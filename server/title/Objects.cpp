// Entity objects: small JSON documents stored per entity ("GeneralPlayFabStorage" holds the
// player's achievement record).
#include <algorithm>
#include <set>

#include "engine/JsonDepth.h"
#include "title/TitleApi.h"

namespace server::title {

using nlohmann::json;

namespace {

// The refusals in SetObjects spell out this limit and the next as text, so change them together.
constexpr size_t kMaxObjects = 10;
constexpr size_t kMaxObjectBytes = 32 * 1024;

// Only the caller's own entity may be read or written.
void CheckEntity(const Call& call) {
    CheckOwnEntity(call.params.Object("Entity"), call.Caller());
}

bool ValidObjectName(const std::string& name) {
    // all_of holds for an empty text, hence the separate test for it.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values other than EOF, and a char above 0x7f may be
        // negative, so the cast is needed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

const char* SetResultName(store::ObjectSetResult r) {
    switch (r) {
        case store::ObjectSetResult::Created:
            return "Created";
        case store::ObjectSetResult::Updated:
            return "Updated";
        case store::ObjectSetResult::Deleted:
            return "Deleted";
        case store::ObjectSetResult::None:
            break;
    }
    return "None";
}

}  // namespace

void TitleApi::AddObjectOperations() {
    // Added with AddText because GetObjects returns the finished reply text, while SetObjects
    // returns JSON still to be written out.
    AddText("/Object/GetObjects", NeedsLogin, &TitleApi::GetObjects);

    Add("/Object/SetObjects", NeedsLogin | Blocks, &TitleApi::SetObjects);
}

// The objects are kept as the JSON text they were stored as: the answer is put together around
// them without reading them again, as the general reply would have written it.
std::string TitleApi::GetObjects(Call& call) {
    CheckEntity(call);
    bool escape = call.params.Bool("EscapeObject", false);
    std::int64_t version = 0;
    const auto& entity = call.Caller().entityId;
    auto objects = store_.GetObjects(entity, version);
    // The members are written in alphabetical order (Entity, Objects, ProfileVersion, and inside
    // each object the data before ObjectName), because nlohmann's default object type sorts its
    // keys. Keep that order when adding one.
    std::string out = R"({"Entity":{"Id":)" + json(entity).dump() +
                      R"(,"Type":"title_player_account"},"Objects":{)";
    for (size_t i = 0; i < objects.size(); ++i) {
        auto name = json(objects[i].name).dump();
        // With escape the stored text is sent as one JSON string: {"a":1} goes out as "{\"a\":1}".
        // Without it the text is pasted in as it is, which gives a valid reply only because
        // SetObjects stores nothing but the output of dump().
        out += (i ? "," : "") + name +
               (escape ? R"(:{"EscapedDataObject":)" + json(objects[i].json).dump()
                       : R"(:{"DataObject":)" + objects[i].json) +
               R"(,"ObjectName":)" + name + "}";
    }
    return out + R"(},"ProfileVersion":)" + std::to_string(version) + "}";
}

json TitleApi::SetObjects(Call& call) {
    CheckEntity(call);
    auto list = call.params.Find("Objects");
    if (!list || !list->is_array())
        throw BadParam("Objects", "must be a list");
    if (list->empty() || list->size() > kMaxObjects)
        throw BadParam("Objects", "must hold 1 to 10 objects");
    // Stays empty when the client names no version, so the store can tell that from any number, 0
    // included.
    std::optional<std::int64_t> expected;
    if (auto v = call.params.Find("ExpectedProfileVersion")) {
        if (!v->is_number_integer())
            throw BadParam("ExpectedProfileVersion", "must be a whole number");
        expected = v->get<std::int64_t>();
    }
    // The whole list is checked before the store is called, so one bad item refuses the request
    // with nothing written.
    std::vector<store::ObjectChange> changes;
    std::set<std::string> names;
    for (auto& item : *list) {
        if (!item.is_object())
            throw BadParam("Objects", "must hold objects");
        Params o(item);
        auto name = o.String("ObjectName", 1, 64);
        if (!ValidObjectName(name))
            throw BadParam("ObjectName", "must be 1 to 64 letters, digits, _ or -");
        // insert reports false for a name already in the set. With each name given once, the
        // outcome cannot depend on the order of the list.
        if (!names.insert(name).second)
            throw BadParam("ObjectName", "is given twice");
        // A change without text is how a deletion is passed to the store, so every other path
        // below must set change.json or throw.
        store::ObjectChange change{name, std::nullopt};
        if (!o.Bool("DeleteObject", false)) {
            json data;
            // The escaped form wins when both are given. A DataObject of null counts as missing,
            // because Find treats null as absent, while the escaped text "null" parses to a JSON
            // null and is accepted.
            if (auto escaped = o.OptionalString("EscapedDataObject", kMaxObjectBytes)) {
                data = engine::ParseJsonBounded(*escaped);
                if (data.is_discarded())
                    throw BadParam("EscapedDataObject", "is not valid JSON");
            } else if (auto d = o.Find("DataObject")) {
                data = *d;
            } else {
                throw BadParam("DataObject", "is required");
            }
            // What is stored is the parsed value written anew, so { "a": 1 } with its 10 bytes
            // becomes {"a":1} with 7. The limit is checked on this form, as it can differ in
            // length from the text sent and DataObject had no check before.
            change.json = data.dump();
            if (change.json->size() > kMaxObjectBytes)
                throw BadParam("DataObject", "is larger than 32 KiB");
        }
        changes.push_back(std::move(change));
    }
    std::vector<store::ObjectSetResult> results;
    std::int64_t version = 0;
    if (!store_.SetObjects(call.Caller().entityId, changes, expected, results, version))
        throw TitleError(ErrorCode::ConcurrentEditError, "The objects were changed meanwhile");
    json setResults = json::array();
    // Pairs names and results by position, so the store must give one result per change, in the
    // same order.
    for (size_t i = 0; i < changes.size(); ++i)
        setResults.push_back(
            {{"ObjectName", changes[i].name}, {"SetResult", SetResultName(results[i])}});
    return json{{"ProfileVersion", version}, {"SetResults", setResults}};
}

}  // namespace server::title
