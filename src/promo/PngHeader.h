#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace promo {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a PNG file declares in its header (the size any decoder allocates for), read without
// decoding it; none when the bytes do not start like a PNG.
std::optional<PictureSize> PngSize(std::string_view bytes);

}  // namespace promo
