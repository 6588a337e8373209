/*
 * Reads the width and height from the first 24 bytes of a PNG after checking its signature and
 * first chunk.
 */
#include "promo/PngHeader.h"

namespace promo {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

// The highest byte comes first: 00 00 01 00 gives 256. The caller makes sure that four bytes exist
// from `at`.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<PictureSize> PngSize(std::string_view bytes) {
    // Signature, then the first chunk: its length (13), "IHDR", width, height.
    constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 8;
    // The length is tested first, as the reads after it rely on it.
    if (bytes.size() < kHeaderEnd || bytes.substr(0, 8) != kSignature ||
        BigEndian(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    PictureSize size{BigEndian(bytes, 16), BigEndian(bytes, 20)};
    if (size.width == 0 || size.height == 0)
        return std::nullopt;
    return size;
}

}  // namespace promo
