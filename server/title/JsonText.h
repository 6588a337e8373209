#pragma once

#include <string>
#include <string_view>

namespace server::title {

// A JSON string as the general reply serializer writes it (invalid UTF-8 replaced).
void AppendQuoted(std::string& out, std::string_view text);

// One JSON object written straight into a reply's text. The members come in the order given:
// the caller gives them sorted, as the general serializer would write them.
class ObjectText {
  public:
    explicit ObjectText(std::string& out) : out_(out) { out_ += '{'; }

    // Writes the key (plain letters); the value is the caller's to write next.
    std::string& Key(std::string_view key) {
        out_ += first_ ? "\"" : ",\"";
        first_ = false;
        out_ += key;
        out_ += "\":";
        return out_;
    }
    void String(std::string_view key, std::string_view value) { AppendQuoted(Key(key), value); }
    void Close() { out_ += '}'; }

  private:
    std::string& out_;
    bool first_ = true;
};

}  // namespace server::title
