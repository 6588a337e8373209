#pragma once

#include <optional>
#include <string>

#include "store/Store.h"

namespace server::http {

// Random opaque tokens (session tickets, entity tokens, recovery tokens): 32 random bytes as hex.
std::string NewToken();
// Random upper-case hex id of the given number of bytes.
std::string NewId(int bytes);
// The form a token is kept in: only its hash is stored, so a copy of the database opens nothing.
std::string HashToken(const std::string& token);

enum class HashStrength { Interactive, Minimal };  // Minimal keeps tests fast

std::string HashPassword(const std::string& password, HashStrength strength);
bool VerifyPassword(const std::string& hash, const std::string& password);

// "j***@example.com": enough to tell mails apart in a log, not enough to learn the address.
std::string MaskEmail(const std::string& email);

store::UnixTime Now();
std::string IsoTime(store::UnixTime t);
// With milliseconds: "2026-12-24T17:30:00.123Z".
std::string IsoTimeMs(store::UnixMs t);

}  // namespace server::http
