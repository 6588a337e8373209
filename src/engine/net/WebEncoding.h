#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Encodings and digests of web sign-in (OAuth 2.0, JSON web tokens): base64url, SHA-256 and
// random bytes, the latter two from OpenSSL.
namespace engine {

std::string Base64UrlEncode(std::string_view bytes);  // without padding
// Throws std::invalid_argument for a character outside the alphabet or a bad length.
std::string Base64UrlDecode(std::string_view text);

// Percent-decoding of a URL part ("%41" is "A"; with plusIsSpace "+" is a blank, as in forms);
// false for a broken escape.
bool DecodeUrl(std::string_view in, std::string& out, bool plusIsSpace);

std::string Sha256(std::string_view data);
// Throws std::runtime_error when the system has no randomness to give.
std::string RandomBytes(std::size_t count);

}  // namespace engine
