/*
 * Converts between raw bytes and the text forms used in URLs, and gets hashes and random bytes
 * from OpenSSL. Encoding and decoding work on groups of 3 bytes and 4 characters, with Sextet as
 * the inverse of kAlphabet, so the two must change together. Nothing is kept between calls. Broken
 * percent escapes are reported by a false return, while bad base64url text and OpenSSL failures
 * throw.
 */
#include "engine/net/WebEncoding.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace engine {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int Sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool DecodeUrl(std::string_view in, std::string& out, bool plusIsSpace) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must lie inside the text: for "%4" the size is 2 and i + 2 is 2, so it
            // is refused before in[i + 2] is read. The characters decoded so far stay in out.
            if (i + 2 >= in.size())
                return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

std::string Base64UrlEncode(std::string_view bytes) {
    std::string out;
    // The exact length without padding: 3 bytes give 14 / 3 = 4 characters, 1 byte gives 6 / 3 =
    // 2.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    // One or two bytes are left over; they fill the top of the 24-bit group and give two or three
    // characters.
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2)
            out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

std::string Base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single leftover character carries 6 bits, too few for a byte, so no input encodes to such
    // a length.
    if (text.size() % 4 == 1)
        throw std::invalid_argument("not base64url: bad length");
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = Sextet(c);
        if (v < 0)
            throw std::invalid_argument("not base64url: bad character");
        // Old bits are never cleared; they shift out of the unsigned buffer, and the mask below
        // hides the rest. "QQ" is 16 and 16, so buffer is 1040 with 12 bits; 1040 >> 4 is 65, "A".
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string Sha256(std::string_view data) {
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot hash");
    // These are the raw digest bytes, not hexadecimal text, so the string may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::string RandomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

}  // namespace engine
