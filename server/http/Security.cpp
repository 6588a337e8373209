/*
 * Makes random tokens and ids, hashes tokens and passwords with libsodium, masks mail addresses
 * and writes Unix times as UTC text. The functions share no state but the library's one-time
 * start, which those using libsodium trigger first through EnsureSodium. Token hashes are
 * repeatable and can be compared as text; password hashes are salted and have to go through
 * VerifyPassword.
 */
#include "http/Security.h"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace server::http {
namespace {

struct SodiumInit {
    SodiumInit() {
        // A result of 1 means the library was already started, so only a negative one is a
        // failure.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium cannot start");
    }
};

void EnsureSodium() {
    // A local static is built once even when threads arrive together; if its constructor throws,
    // the next call tries again.
    static SodiumInit init;
}

std::string Hex(const unsigned char* data, size_t size, bool upper) {
    static const char* lower = "0123456789abcdef";
    static const char* upperDigits = "0123456789ABCDEF";
    const char* digits = upper ? upperDigits : lower;
    std::string out(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // High half first: byte 0xA7 becomes "A7", or "a7" in lower case.
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string NewToken() {
    EnsureSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes, false);
}

std::string NewId(int count) {
    EnsureSodium();
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    randombytes_buf(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size(), true);
}

std::string HashToken(const std::string& token) {
    EnsureSodium();
    unsigned char out[32];
    // No key and no salt, so the same token gives the same 64 digits each time.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return Hex(out, sizeof out, false);
}

std::string HashPassword(const std::string& password, HashStrength strength) {
    EnsureSodium();
    char out[crypto_pwhash_STRBYTES];
    auto ops = strength == HashStrength::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                                     : crypto_pwhash_OPSLIMIT_MIN;
    auto mem = strength == HashStrength::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                                     : crypto_pwhash_MEMLIMIT_MIN;
    // The text written to out holds the salt and both limits, so hashes of either strength can be
    // verified without knowing which was used.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    EnsureSodium();
    // An empty hash matches no password, not even an empty one.
    if (hash.empty())
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string MaskEmail(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos || at == 0)
        return "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

store::UnixTime Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// Fills from the right and pads with zeros: 7 with a count of 2 gives "07". The value must not be
// negative, and digits beyond the count are dropped.
void PutDigits(char* at, long value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = static_cast<char>('0' + value % 10);
}

std::string IsoTimeOfAnyYear(store::UnixTime t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace

// Written by hand for the years of four digits: strftime cost more than the rest of an account
// reply's text.
std::string IsoTime(store::UnixTime t) {
    using namespace std::chrono;
    const sys_seconds at{seconds(t)};
    // Rounds towards the past, so the time of day is never negative: -1 gives 1969-12-31 and
    // 23:59:59.
    const auto day = floor<days>(at);
    const year_month_day date(day);
    const int year = static_cast<int>(date.year());
    // The template below has room for exactly four year digits.
    if (year < 1000 || year > 9999)
        return IsoTimeOfAnyYear(t);
    const hh_mm_ss clock(at - day);
    std::string text = "0000-00-00T00:00:00Z";
    PutDigits(&text[0], year, 4);
    PutDigits(&text[5], static_cast<unsigned>(date.month()), 2);
    PutDigits(&text[8], static_cast<unsigned>(date.day()), 2);
    PutDigits(&text[11], clock.hours().count(), 2);
    PutDigits(&text[14], clock.minutes().count(), 2);
    PutDigits(&text[17], clock.seconds().count(), 2);
    return text;
}

std::string IsoTimeMs(store::UnixMs t) {
    auto seconds = t / 1000;
    auto ms = t % 1000;
    // Division rounds towards zero, so times before 1970 borrow a second: -1 becomes second -1 and
    // 999 ms.
    if (ms < 0) {
        ms += 1000;
        seconds -= 1;
    }
    auto text = IsoTime(seconds);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(ms));
    // The fraction brings its own Z, which takes the place of the one IsoTime wrote.
    text.replace(text.size() - 1, 1, fraction);
    return text;
}

}  // namespace server::http
