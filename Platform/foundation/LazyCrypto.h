#pragma once
// OpenSSL's libcrypto, opened on its first use: checking a download and sealing a secret come long after
// the first window, which doesn't need the library. The build takes its headers only.

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <string_view>

#include "Platform/foundation/LazyLibrary.h"

namespace velto::platform {

#define VELTO_CRYPTO_CALLS(X)                                                                                   \
    X(BN_bin2bn) X(BN_clear_free) X(BN_cmp) X(BN_is_zero) X(BN_secure_new) X(CRYPTO_memcmp) X(EC_GROUP_free)      \
    X(EC_GROUP_get0_order) X(EC_GROUP_new_by_curve_name) X(EC_POINT_free) X(EC_POINT_mul) X(EC_POINT_new)       \
    X(EC_POINT_point2oct) X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new)                   \
    X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate) X(EVP_DigestFinal_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate)    \
    X(EVP_DigestVerify) X(EVP_DigestVerifyInit) X(EVP_EncryptFinal_ex) X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate) \
    X(EVP_KDF_CTX_free) X(EVP_KDF_CTX_new) X(EVP_KDF_derive) X(EVP_KDF_fetch) X(EVP_KDF_free) X(EVP_MD_CTX_free)   \
    X(EVP_MD_CTX_new) X(EVP_PKEY_CTX_free) X(EVP_PKEY_CTX_new_from_name) X(EVP_PKEY_CTX_new_from_pkey)             \
    X(EVP_PKEY_Q_keygen) X(EVP_PKEY_derive) X(EVP_PKEY_derive_init) X(EVP_PKEY_derive_set_peer) X(EVP_PKEY_free)  \
    X(EVP_PKEY_fromdata) X(EVP_PKEY_fromdata_init) X(EVP_PKEY_get_octet_string_param)                             \
    X(EVP_PKEY_new_raw_public_key) X(EVP_PKEY_public_check) X(EVP_aes_256_gcm) X(EVP_sha256) X(OSSL_PARAM_BLD_free) \
    X(OSSL_PARAM_BLD_new) X(OSSL_PARAM_BLD_push_BN) X(OSSL_PARAM_BLD_push_octet_string)                           \
    X(OSSL_PARAM_BLD_push_utf8_string) X(OSSL_PARAM_BLD_to_param) X(OSSL_PARAM_construct_end)                     \
    X(OSSL_PARAM_construct_octet_string) X(OSSL_PARAM_construct_utf8_string) X(OSSL_PARAM_free) X(RAND_bytes)
VELTO_LAZY_CALLS(CryptoCalls, VELTO_CRYPTO_CALLS)

// The library's calls, loaded on the first ask; none when it can't be loaded.
const CryptoCalls* cryptoCalls();

// Why a step that needs the library couldn't be taken.
inline constexpr std::string_view noCryptoWords = "The crypto library (libcrypto.so.3) couldn't be loaded";

}  // namespace velto::platform
