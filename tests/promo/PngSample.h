#pragma once

#include <cstdint>
#include <string>

namespace promo::test {

// The start of a PNG file that declares the size (signature and header chunk), then zeros: as
// much of a picture as the header checks read.
inline std::string PngOfSize(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((v >> shift) & 0xff);
    return bytes + std::string(64, '\0');
}

}  // namespace promo::test
