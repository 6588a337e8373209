#include "engine/JsonDepth.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Counts nesting and gives up at the first container past the limit.
class DepthScan : public nlohmann::json_sax<Json> {
  public:
    explicit DepthScan(std::size_t limit) : limit_(limit) {}

    bool TooDeep() const { return tooDeep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool Enter() {
        tooDeep_ = ++depth_ > limit_;
        return !tooDeep_;
    }
    bool Leave() {
        --depth_;
        return true;
    }

    std::size_t limit_;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

bool JsonDepthWithin(std::string_view text, std::size_t limit) {
    DepthScan scan(limit);
    Json::sax_parse(text, &scan, nlohmann::detail::input_format_t::json, /*strict=*/false);
    return !scan.TooDeep();
}

bool CborDepthWithin(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
    DepthScan scan(limit);
    Json::sax_parse(bytes, &scan, nlohmann::detail::input_format_t::cbor, /*strict=*/false);
    return !scan.TooDeep();
}

// One pass over the text (a scan first and a parse after read it twice, which cost a third of
// a small request): a container past the limit is dropped at once, and then the whole text.
Json ParseJsonBounded(std::string_view text, std::size_t limit) {
    bool tooDeep = false;
    auto within = [&](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        tooDeep = tooDeep || (opens && static_cast<std::size_t>(depth) >= limit);
        return !tooDeep;
    };
    auto value = Json::parse(text, within, /*allow_exceptions=*/false);
    return tooDeep ? Json(Json::value_t::discarded) : value;
}

}  // namespace engine
