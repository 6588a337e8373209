/*
 * Moves RSA keys between OpenSSL's own form, JSON web keys and PEM text, and makes and checks
 * RS256 signatures and tokens with them. OpenSSL objects go into owning pointers as soon as they
 * are made, so a throw on a later step frees them. A key handed out is a shared pointer; the
 * functions that sign, check or export take the bare pointer and leave ownership with the caller.
 * Failures throw, except in VerifyRs256, which answers false.
 */
#include "oidc/Jose.h"

#include "engine/net/WebEncoding.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace server::oidc {

namespace {

// The free function is a template argument, so the pointers below carry no function pointer of
// their own.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamList = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Reads one number of a JSON web key: base64url text of its big-endian bytes, so "AQAB" gives 01
// 00 01, which is 65537.
Bignum BignumMember(const nlohmann::json& jwk, const char* name) {
    auto it = jwk.find(name);
    if (it == jwk.end() || !it->is_string())
        throw std::invalid_argument(std::string("the key has no \"") + name + "\"");
    const std::string bytes = Base64UrlDecode(it->get<std::string>());
    Bignum bn(BN_bin2bn(Bytes(bytes), static_cast<int>(bytes.size()), nullptr));
    if (!bn)
        throw std::invalid_argument("the key's numbers cannot be read");
    return bn;
}

// The way back from BignumMember, up to the base64url step: big-endian bytes without leading
// zeros, three of them for 65537.
std::string BignumParam(EVP_PKEY* key, const char* name) {
    // A null pointer asks OpenSSL to allocate the number; the caller must free it, hence the
    // Bignum below.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        throw std::runtime_error("the key has no RSA numbers");
    Bignum bn(raw);
    // BN_bn2bin checks no buffer size, so the string gets its full length first.
    std::string out(static_cast<std::size_t>(BN_num_bytes(bn.get())), '\0');
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

}  // namespace

// Runs once for a key, when the last copy of its shared pointer goes.
void KeyFree::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

Key PublicKeyFromJwk(const nlohmann::json& jwk) {
    if (!jwk.is_object() || jwk.value("kty", "") != "RSA")
        throw std::invalid_argument("not an RSA key");
    Bignum n = BignumMember(jwk, "n");
    Bignum e = BignumMember(jwk, "e");
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        throw std::runtime_error("out of memory for a key");
    // The builder only refers to n and e until this call copies them, so both must live until
    // here.
    ParamList params(OSSL_PARAM_BLD_to_param(builder.get()));
    KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        throw std::invalid_argument("the RSA key cannot be built");
    // Owned before the length check, so that refusing a short key also frees it.
    Key key(raw, KeyFree{});
    // Short keys are refused: a 1024-bit signature is no proof today.
    if (EVP_PKEY_get_bits(raw) < 2048)
        throw std::invalid_argument("the RSA key is shorter than 2048 bits");
    return key;
}

// Takes only n and e from the key, so a private key may be passed and its secret numbers stay out
// of the result.
nlohmann::json PublicJwk(EVP_PKEY* key, const std::string& kid) {
    return {{"kty", "RSA"},
            {"use", "sig"},
            {"alg", "RS256"},
            {"kid", kid},
            {"n", Base64UrlEncode(BignumParam(key, OSSL_PKEY_PARAM_RSA_N))},
            {"e", Base64UrlEncode(BignumParam(key, OSSL_PKEY_PARAM_RSA_E))}};
}

Key NewRsaKey() {
    EVP_PKEY* raw = EVP_RSA_gen(2048);
    if (!raw)
        throw std::runtime_error("cannot make an RSA key");
    return Key(raw, KeyFree{});
}

std::string PrivateKeyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot write the key");
    char* data = nullptr;
    // data points into the BIO's own memory, so it is copied into the string before bio is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

Key PrivateKeyFromPem(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    EVP_PKEY* raw = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!raw)
        throw std::invalid_argument("not a PEM private key");
    Key key(raw, KeyFree{});
    // A PEM text may hold other kinds, such as elliptic curve keys, which RS256 cannot use.
    if (!EVP_PKEY_is_a(raw, "RSA"))
        throw std::invalid_argument("not an RSA key");
    return key;
}

// Signs in two calls: the first, without a buffer, only asks for the largest size, 256 bytes for a
// 2048-bit key; the second signs.
std::string SignRs256(EVP_PKEY* key, std::string_view data) {
    DigestContext context(EVP_MD_CTX_new());
    std::size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, Bytes(data), data.size()) != 1)
        throw std::runtime_error("cannot sign");
    std::string signature(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       Bytes(data), data.size()) != 1)
        throw std::runtime_error("cannot sign");
    // The second call sets size to the length really written.
    signature.resize(size);
    return signature;
}

bool VerifyRs256(EVP_PKEY* key, std::string_view data, std::string_view signature) {
    DigestContext context(EVP_MD_CTX_new());
    // Without the kind check, another sort of key would be checked by its own algorithm instead of
    // RS256.
    if (!context || !EVP_PKEY_is_a(key, "RSA"))
        return false;
    if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return false;
    // On errors the result may also be negative, so only exactly 1 counts as a match.
    return EVP_DigestVerify(context.get(), Bytes(signature), signature.size(), Bytes(data),
                            data.size()) == 1;
}

// The signature covers the encoded text with its dot, so the very string that was signed must go
// into the token.
std::string SignToken(EVP_PKEY* key, const std::string& kid, const nlohmann::json& claims) {
    const nlohmann::json header = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid}};
    const std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump());
    return input + "." + Base64UrlEncode(SignRs256(key, input));
}

}  // namespace server::oidc
