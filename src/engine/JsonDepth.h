#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// How deep arrays and objects may nest in any JSON or CBOR this program reads. Real values are
// shallow; a deeper one is hostile or damaged, and decoding or walking it would exhaust the stack.
constexpr std::size_t kMaxJsonDepth = 64;

// True when the JSON text nests no deeper than the limit (invalid text counts as within it; the
// parser refuses it afterwards). Scans without recursion.
bool JsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);

// The same for CBOR bytes; the scan stops as soon as the limit is passed.
bool CborDepthWithin(const std::vector<std::uint8_t>& bytes, std::size_t limit = kMaxJsonDepth);

// Parses JSON text; a discarded value when it is invalid or nests deeper than the limit.
nlohmann::json ParseJsonBounded(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace engine
