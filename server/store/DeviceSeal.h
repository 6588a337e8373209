#pragma once

#include <optional>
#include <string>

namespace server::store {

// Device ids are the only credential of a device account, so the database never holds them in
// the clear: a keyed hash finds the account, and a sealed copy lets the owner be told his own
// id. Without the key (kept apart from the database) a copy of the file opens no account.
class DeviceSeal {
  public:
    static constexpr std::size_t kKeyBytes = 32;

    // An empty key leaves ids as they are (the operator's tools, which never touch accounts).
    explicit DeviceSeal(std::string key);

    bool Keyed() const { return !key_.empty(); }
    // The look-up form: "k1:" and the hex of HMAC-SHA-256.
    std::string Key(const std::string& deviceId) const;
    static bool IsKey(const std::string& stored) { return stored.rfind("k1:", 0) == 0; }
    // Hex of a random nonce and the encrypted id; none without a key.
    std::optional<std::string> Seal(const std::string& deviceId) const;
    std::optional<std::string> Open(const std::string& sealed) const;

  private:
    std::string key_;  // kKeyBytes raw bytes, or empty
};

// The key from 64 hex digits; none when the text is not that.
std::optional<std::string> DeviceKeyFromHex(const std::string& hex);
// A fresh random key as 64 hex digits.
std::string NewDeviceKeyHex();

}  // namespace server::store
