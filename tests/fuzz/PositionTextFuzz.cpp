// The position text of checkers-perft: whatever it accepts formats back to text it accepts again
// as the same position.
#include <cstdlib>

#include "ParserFuzz.h"
#include "PositionText.h"

using perft::FormatPosition;
using perft::ParsePosition;
using perft::Position;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = ParsePosition(AsText(data, size));
    if (auto* position = std::get_if<Position>(&parsed)) {
        auto text = FormatPosition(*position);
        auto again = ParsePosition(text);
        if (!std::holds_alternative<Position>(again) ||
            FormatPosition(std::get<Position>(again)) != text)
            std::abort();
    }
    return 0;
}
