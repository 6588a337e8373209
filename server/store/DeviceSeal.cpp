/*
 * Turns device ids into a look-up hash and an encrypted copy with libsodium, and reads and creates
 * the key for both. The constructor starts the library and checks the key's length before the
 * other methods can use them. Key gives the same text for the same id, so it can be searched for;
 * Seal draws a new nonce on each call, so its results can't be compared, only opened with the same
 * key.
 */
#include "store/DeviceSeal.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace server::store {
namespace {

std::string ToHex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a closing zero byte, so the buffer is one longer than the digits
    // and pop_back takes that byte off again.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::optional<std::vector<unsigned char>> FromHex(const std::string& hex) {
    std::vector<unsigned char> out(hex.size() / 2);
    std::size_t length = 0;
    // An odd length has to be refused, because size / 2 rounds down: "abc" would get a buffer of
    // one byte.
    if (hex.size() % 2 != 0 ||
        sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
            0 ||
        length != out.size())
        return std::nullopt;
    return out;
}

}  // namespace

DeviceSeal::DeviceSeal(std::string key) : key_(std::move(key)) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    if (!key_.empty() && key_.size() != kKeyBytes)
        throw std::invalid_argument("a device key has 32 bytes");
}

std::string DeviceSeal::Key(const std::string& deviceId) const {
    if (!Keyed())
        return deviceId;
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                                key_.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(deviceId.data()),
                                  deviceId.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return "k1:" + ToHex(mac, sizeof mac);
}

std::optional<std::string> DeviceSeal::Seal(const std::string& deviceId) const {
    if (!Keyed())
        return std::nullopt;
    // The layout is nonce, MAC, ciphertext, or 24 + 16 + the id's length: an id of 36 bytes makes
    // 76 bytes and 152 hex digits. Open needs the same nonce, so it travels in front.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   deviceId.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(deviceId.data()), deviceId.size(),
                          box.data(), reinterpret_cast<const unsigned char*>(key_.data()));
    return ToHex(box.data(), box.size());
}

std::optional<std::string> DeviceSeal::Open(const std::string& sealed) const {
    auto box = FromHex(sealed);
    constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size check keeps the subtraction below from wrapping around. A box of exactly the
    // overhead is the seal of an empty id.
    if (!Keyed() || !box || box->size() < kOverhead)
        return std::nullopt;
    std::string id(box->size() - kOverhead, '\0');
    // The MAC is checked here: a changed text or another key gives none rather than a garbled id.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(id.data()),
                                   box->data() + crypto_secretbox_NONCEBYTES,
                                   box->size() - crypto_secretbox_NONCEBYTES, box->data(),
                                   reinterpret_cast<const unsigned char*>(key_.data())) != 0)
        return std::nullopt;
    return id;
}

std::optional<std::string> DeviceKeyFromHex(const std::string& hex) {
    auto bytes = FromHex(hex);
    if (!bytes || bytes->size() != DeviceSeal::kKeyBytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string NewDeviceKeyHex() {
    unsigned char key[DeviceSeal::kKeyBytes];
    randombytes_buf(key, sizeof key);
    return ToHex(key, sizeof key);
}

}  // namespace server::store
