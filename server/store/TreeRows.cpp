/*
 * Converts between nested JSON and flat rows: Flatten splits a value into leaf rows and Build
 * nests such rows again. SubtreeEnd and Ancestors derive the keys around a path. The functions
 * share no state and work on their arguments alone.
 */
#include "store/TreeRows.h"

namespace server::store::tree {

using nlohmann::json;

std::string SubtreeEnd(const std::string& path) {
    return path + "0";
}

void Flatten(const std::string& path, const json& value, Rows& out) {
    if (value.is_object()) {
        // An empty object adds no row, so Build later gives null for it.
        for (auto& [key, child] : value.items())
            Flatten(path + "/" + key, child, out);
    } else if (!value.is_null()) {
        // Arrays land here too and stay one leaf, whatever they hold.
        out.emplace_back(path, value.dump());
    }
}

json Build(const std::string& path, const Rows& rows) {
    for (auto& [p, value] : rows)
        if (p == path)
            return json::parse(value);
    json result;  // null until a leaf is found
    const std::string lower = path + "/";
    for (auto& [p, value] : rows) {
        // The slash in lower keeps out siblings: "a/bc" is not below "a/b".
        if (p.compare(0, lower.size(), lower) != 0)
            continue;
        std::string rel = p.substr(lower.size());
        json* node = &result;
        size_t start = 0;
        while (true) {
            size_t slash = rel.find('/', start);
            // At the last segment slash is npos; the oversized count then takes the rest.
            std::string key = rel.substr(start, slash - start);
            if (!node->is_object())
                *node = json::object();
            node = &(*node)[key];
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        *node = json::parse(value);
    }
    return result;
}

std::vector<std::string> Ancestors(const std::string& path) {
    std::vector<std::string> out;
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        out.push_back(path.substr(0, slash));
    return out;
}

std::string ArrayLiteral(const std::vector<std::string>& texts) {
    std::string out = "{";
    for (auto& text : texts) {
        // Even an empty text adds its two quotes, so only the first element finds size 1.
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (char ch : text) {
            if (ch == '"' || ch == '\\')
                out += '\\';
            out += ch;
        }
        out += '"';
    }
    return out + "}";
}

}  // namespace server::store::tree
