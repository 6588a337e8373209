/*
 * Reads typed members from a JSON body and turns a missing, wrongly typed or badly sized one into
 * a BadParam that carries its name. The getters all go through Find, so an explicit null counts as
 * absent. Only a reference to the body is kept, and Find and Object hand out pointers and
 * references into it, so the body must outlive them.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "title/TitleError.h"

namespace server::title {

// Typed access to the members of a request body; every refusal names the member.
class Params {
  public:
    explicit Params(const nlohmann::json& body) : body_(body) {}

    const nlohmann::json* Find(const std::string& name) const {
        // In a body that is not an object, find returns end(), so each member looks missing and no
        // type error is thrown.
        auto it = body_.find(name);
        return it == body_.end() || it->is_null() ? nullptr : &*it;
    }

    std::string String(const std::string& name, size_t minLength, size_t maxLength) const {
        auto value = OptionalString(name, maxLength);
        if (!value)
            throw BadParam(name, "is required");
        if (value->size() < minLength)
            throw BadParam(name, "is too short");
        return *value;
    }

    // There is no lower limit here: an empty string is returned as present. Callers that must
    // refuse it use String with a minimum of 1.
    std::optional<std::string> OptionalString(const std::string& name, size_t maxLength) const {
        auto v = Find(name);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw BadParam(name, "must be a string");
        auto& text = v->get_ref<const std::string&>();
        // Lengths are counted in bytes of UTF-8, not in characters: "é" counts as 2.
        if (text.size() > maxLength)
            throw BadParam(name, "is too long");
        return text;
    }

    bool Bool(const std::string& name, bool fallback) const {
        auto v = Find(name);
        if (!v)
            return fallback;
        if (!v->is_boolean())
            throw BadParam(name, "must be true or false");
        return v->get<bool>();
    }

    const nlohmann::json& Object(const std::string& name) const {
        auto v = Find(name);
        if (!v)
            throw BadParam(name, "is required");
        if (!v->is_object())
            throw BadParam(name, "must be an object");
        return *v;
    }

  private:
    const nlohmann::json& body_;
};

}  // namespace server::title
