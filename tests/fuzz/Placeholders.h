#pragma once

#include <string>

// Fuzz inputs name the harness's login as "$TICKET" and its player as "$ID", so that the
// mutations reach the operations behind the login.
inline std::string WithLogin(std::string text, const std::string& ticket, const std::string& id) {
    for (auto [mark, value] : {std::pair<const char*, const std::string*>{"$TICKET", &ticket},
                               std::pair<const char*, const std::string*>{"$ID", &id}}) {
        const std::string key = mark;
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), *value), at += value->size();
    }
    return text;
}
