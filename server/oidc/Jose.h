#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/net/WebEncoding.h"

// The pieces of signed JSON web tokens the sign-in needs: RSA keys as JSON web keys
// and PEM files, and RS256 signatures. The cryptography is OpenSSL's; nothing here is home-made
// beyond the text encodings.
typedef struct evp_pkey_st EVP_PKEY;

namespace server::oidc {

using engine::Base64UrlDecode;
using engine::Base64UrlEncode;
using engine::Sha256;

struct KeyFree {
    void operator()(EVP_PKEY* key) const;
};
using Key = std::shared_ptr<EVP_PKEY>;

// An RSA public key from its JSON web key members "n" and "e"; throws std::invalid_argument.
Key PublicKeyFromJwk(const nlohmann::json& jwk);
// The public JSON web key of an RSA key, with its key id.
nlohmann::json PublicJwk(EVP_PKEY* key, const std::string& kid);

// A new 2048-bit RSA key; throws std::runtime_error.
Key NewRsaKey();
std::string PrivateKeyPem(EVP_PKEY* key);
// Throws std::invalid_argument for a text that is not a PEM private key.
Key PrivateKeyFromPem(const std::string& pem);

// RSASSA-PKCS1-v1_5 with SHA-256 over `data`.
std::string SignRs256(EVP_PKEY* key, std::string_view data);
bool VerifyRs256(EVP_PKEY* key, std::string_view data, std::string_view signature);

// A compact token "header.payload.signature" signed with RS256.
std::string SignToken(EVP_PKEY* key, const std::string& kid, const nlohmann::json& claims);

}  // namespace server::oidc
