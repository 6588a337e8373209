#include "title/JsonText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace server::title {

void AppendQuoted(std::string& out, std::string_view text) {
    // Printable ASCII needs no escape; anything else goes through the serializer, so the text
    // stays the very bytes the general reply would hold.
    bool plain = std::all_of(text.begin(), text.end(),
                             [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace server::title
