/*
 * Wraps OpenSSL's P-256 key agreement, HKDF-SHA256 and AES-256-GCM behind types that own their
 * handles and wipe their bytes. A P256Key comes from a public point, a private scalar or fresh
 * generation, and derive combines it with a peer's key into a raw shared secret. Failures come
 * back as a CryptoFailure naming the step, except that fromPublic gives an empty optional and
 * randomBytes false. In aesGcmOpen an empty optional means the sealed bytes were rejected, apart
 * from a failure of the library.
 */
#include "VeltoKit/approvals/SealCrypto.h"

#include <string.h>

#include <cstring>

#include <openssl/core_names.h>
#include <openssl/obj_mac.h>

#include "Platform/foundation/LazyCrypto.h"

namespace velto::kit::sealcrypto {

namespace {

// Must name the same curve as NID_X9_62_prime256v1 in fromPrivate, where the group is looked up by
// number instead.
const char* const curveName = "prime256v1";

// The crypto library, opened with the first key or seal: every way in checks that it loaded.
const platform::CryptoCalls& ssl() { return *platform::cryptoCalls(); }
bool sslLoaded() { return platform::cryptoCalls() != nullptr; }
// Has static storage, so the c_str() handed to failed() stays valid after the call that failed has
// returned.
const std::string noCrypto(platform::noCryptoWords);

// One deleter for every OpenSSL type used here, chosen by overload. unique_ptr skips it for null,
// so it runs only for objects the loaded library made. BN_clear_free also zeroes the number, which
// matters for the private scalar in fromPrivate.
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { ssl().EVP_PKEY_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { ssl().EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_KDF* k) const { ssl().EVP_KDF_free(k); }
    void operator()(EVP_KDF_CTX* c) const { ssl().EVP_KDF_CTX_free(c); }
    void operator()(OSSL_PARAM_BLD* b) const { ssl().OSSL_PARAM_BLD_free(b); }
    void operator()(OSSL_PARAM* p) const { ssl().OSSL_PARAM_free(p); }
    void operator()(EC_GROUP* g) const { ssl().EC_GROUP_free(g); }
    void operator()(EC_POINT* p) const { ssl().EC_POINT_free(p); }
    void operator()(BIGNUM* b) const { ssl().BN_clear_free(b); }
};
template <class T>
using Owned = std::unique_ptr<T, CtxFree>;

CryptoFailure failed(const char* step) { return CryptoFailure{step}; }

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// A size of 0 still allocates one byte, so a new buffer has a real pointer, while size_ stays 0.
// The trailing () zero-fills the array.
SecretBuffer::SecretBuffer(std::size_t size) : bytes_(new unsigned char[size == 0 ? 1 : size]()), size_(size) {}

SecretBuffer::SecretBuffer(std::string_view from) : SecretBuffer(from.size()) {
    if (!from.empty()) std::memcpy(bytes_.get(), from.data(), from.size());
}

// The source loses its array, so its size must drop to 0 as well or it would describe bytes it no
// longer has.
SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_) {
    other.size_ = 0;
}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
        // Replacing the pointer frees the old array without clearing it, so its bytes are zeroed
        // first. The self-check above keeps a self-move from erasing its own content.
        wipe();
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
        other.size_ = 0;
    }
    return *this;
}

SecretBuffer::~SecretBuffer() { wipe(); }

// explicit_bzero is used because the compiler may drop a plain memset on memory about to be freed.
// The pointer is null in a moved-from buffer.
void SecretBuffer::wipe() {
    if (bytes_ && size_ > 0) ::explicit_bzero(bytes_.get(), size_);
}

// Only ever shortens. The cut-off tail is zeroed now, since wipe() later covers just size_ bytes:
// going from 32 to 20 clears the 12 bytes from offset 20.
void SecretBuffer::shrink(std::size_t size) {
    if (size >= size_) return;
    ::explicit_bzero(bytes_.get() + size, size_ - size);
    size_ = size;
}

// Zeroes the characters in place; the string keeps its length.
void wipe(std::string& text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
}

// A given source replaces the library entirely and, having no result to check, counts as success.
// Otherwise only a return of 1 from RAND_bytes means the bytes were filled.
bool randomBytes(const RandomSource& random, unsigned char* into, std::size_t size) {
    if (random) {
        random(into, size);
        return true;
    }
    return sslLoaded() && ssl().RAND_bytes(into, static_cast<int>(size)) == 1;
}

// Sole owner of the key. The pointer stays null when generation or import fails, and the
// destructor allows for that.
struct P256Key::Handle {
    EVP_PKEY* key = nullptr;
    ~Handle() {
        if (key) ssl().EVP_PKEY_free(key);
    }  // frees the private scalar with a clearing free
};

P256Key::P256Key(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Handle to
// delete it.
P256Key::P256Key(P256Key&&) noexcept = default;
P256Key& P256Key::operator=(P256Key&&) noexcept = default;
P256Key::~P256Key() = default;

// Takes the uncompressed form: 0x04, then X and Y of 32 bytes each. The size is tested first, so
// reading x963[0] is within bounds even for empty input.
std::optional<P256Key> P256Key::fromPublic(std::string_view x963) {
    if (x963.size() != publicSize || static_cast<unsigned char>(x963[0]) != 0x04 || !sslLoaded()) return std::nullopt;
    Owned<OSSL_PARAM_BLD> build(ssl().OSSL_PARAM_BLD_new());
    if (!build || !ssl().OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0) ||
        !ssl().OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, x963.data(), x963.size()))
        return std::nullopt;
    Owned<OSSL_PARAM> params(ssl().OSSL_PARAM_BLD_to_param(build.get()));
    Owned<EVP_PKEY_CTX> ctx(ssl().EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || ssl().EVP_PKEY_fromdata_init(ctx.get()) != 1) return std::nullopt;
    auto handle = std::make_unique<Handle>();
    if (ssl().EVP_PKEY_fromdata(ctx.get(), &handle->key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return std::nullopt;
    // The point is checked to lie on the curve before the key is handed out, so derive never gets
    // an unchecked peer from here.
    Owned<EVP_PKEY_CTX> check(ssl().EVP_PKEY_CTX_new_from_pkey(nullptr, handle->key, nullptr));
    if (!check || ssl().EVP_PKEY_public_check(check.get()) != 1) return std::nullopt;
    return P256Key(std::move(handle));
}

Crypto<P256Key> P256Key::generate(const RandomSource& random) {
    // The 32 bytes drawn become the private scalar itself, so the same bytes give the same key.
    // There is no second draw: a value out of range ends as the "private key range" failure.
    if (random) {
        SecretBuffer scalar(32);
        random(scalar.data(), scalar.size());
        return fromPrivate(scalar.view());
    }
    auto handle = std::make_unique<Handle>();
    handle->key = ssl().EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curveName);
    // EVP_EC_gen is OpenSSL's macro for the keygen call above.
    if (!handle->key) return failed("EVP_EC_gen");
    return P256Key(std::move(handle));
}

// Computes the public point from the scalar and imports both, because publicBytes needs the public
// half as well.
Crypto<P256Key> P256Key::fromPrivate(std::string_view scalar) {
    if (scalar.size() != 32) return failed("private key size");
    if (!sslLoaded()) return failed(noCrypto.c_str());
    Owned<EC_GROUP> group(ssl().EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    Owned<BIGNUM> d(ssl().BN_secure_new());
    if (!group || !d || !ssl().BN_bin2bn(bytes(scalar), 32, d.get())) return failed("BN_bin2bn");
    // A valid scalar lies from 1 to the group order minus 1. Zero would give the point at
    // infinity, and the order or more would repeat the key of a smaller scalar.
    if (ssl().BN_is_zero(d.get()) || ssl().BN_cmp(d.get(), ssl().EC_GROUP_get0_order(group.get())) >= 0) return failed("private key range");
    Owned<EC_POINT> q(ssl().EC_POINT_new(group.get()));
    // With the second point and its factor null, this is the scalar times the curve's generator.
    if (!q || ssl().EC_POINT_mul(group.get(), q.get(), d.get(), nullptr, nullptr, nullptr) != 1) return failed("EC_POINT_mul");
    unsigned char pub[publicSize];
    if (ssl().EC_POINT_point2oct(group.get(), q.get(), POINT_CONVERSION_UNCOMPRESSED, pub, sizeof pub, nullptr) != publicSize)
        return failed("EC_POINT_point2oct");
    Owned<OSSL_PARAM_BLD> build(ssl().OSSL_PARAM_BLD_new());
    // The builder keeps pointers to pub and d rather than copies, so both must live until
    // OSSL_PARAM_BLD_to_param has run.
    if (!build || !ssl().OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curveName, 0) ||
        !ssl().OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof pub) ||
        !ssl().OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()))
        return failed("OSSL_PARAM_BLD");
    Owned<OSSL_PARAM> params(ssl().OSSL_PARAM_BLD_to_param(build.get()));
    Owned<EVP_PKEY_CTX> ctx(ssl().EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || ssl().EVP_PKEY_fromdata_init(ctx.get()) != 1) return failed("EVP_PKEY_fromdata_init");
    auto handle = std::make_unique<Handle>();
    if (ssl().EVP_PKEY_fromdata(ctx.get(), &handle->key, EVP_PKEY_KEYPAIR, params.get()) != 1) return failed("EVP_PKEY_fromdata");
    return P256Key(std::move(handle));
}

// Gives the form that fromPublic accepts. The size comparison turns down any other encoding, such
// as the 33-byte compressed one.
Crypto<std::string> P256Key::publicBytes() const {
    std::string out(publicSize, '\0');
    std::size_t size = 0;
    if (ssl().EVP_PKEY_get_octet_string_param(handle_->key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                        reinterpret_cast<unsigned char*>(out.data()), out.size(), &size) != 1 ||
        size != publicSize)
        return failed("EVP_PKEY_get_octet_string_param");
    return out;
}

// Plain ECDH: the result is the shared point's X coordinate, which isn't evenly random and needs a
// key derivation such as hkdfSha256 before it serves as a key.
Crypto<SecretBuffer> P256Key::derive(const P256Key& peer) const {
    Owned<EVP_PKEY_CTX> ctx(ssl().EVP_PKEY_CTX_new_from_pkey(nullptr, handle_->key, nullptr));
    if (!ctx || ssl().EVP_PKEY_derive_init(ctx.get()) != 1) return failed("EVP_PKEY_derive_init");
    if (ssl().EVP_PKEY_derive_set_peer(ctx.get(), peer.handle_->key) != 1) return failed("EVP_PKEY_derive_set_peer");
    std::size_t size = 0;
    // Called without a buffer, EVP_PKEY_derive only reports the most bytes it may write. The
    // second call stores the true count, to which the buffer is then cut.
    if (ssl().EVP_PKEY_derive(ctx.get(), nullptr, &size) != 1 || size == 0) return failed("EVP_PKEY_derive");
    SecretBuffer out(size);
    if (ssl().EVP_PKEY_derive(ctx.get(), out.data(), &size) != 1) return failed("EVP_PKEY_derive");
    out.shrink(size);
    return out;
}

// Runs HKDF's extract and expand steps in one call. SHA-256 limits the output to 255 * 32 = 8160
// bytes; a larger size fails in EVP_KDF_derive.
Crypto<SecretBuffer> hkdfSha256(std::string_view secret, std::string_view salt, std::string_view info,
                                std::size_t size) {
    if (!sslLoaded()) return failed(noCrypto.c_str());
    Owned<EVP_KDF> kdf(ssl().EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) return failed("EVP_KDF_fetch");
    Owned<EVP_KDF_CTX> ctx(ssl().EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return failed("EVP_KDF_CTX_new");
    char digest[] = "SHA256";
    // These entries point at the caller's bytes without copying them, so the views must stay valid
    // through EVP_KDF_derive. The end entry terminates the list.
    OSSL_PARAM params[] = {
        ssl().OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        ssl().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(secret.data()), secret.size()),
        ssl().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        ssl().OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        ssl().OSSL_PARAM_construct_end(),
    };
    SecretBuffer out(size);
    if (ssl().EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) return failed("EVP_KDF_derive");
    return out;
}

namespace {

// Shared start of sealing and opening: leaves a context with key, nonce and associated data taken
// in, ready for the text. Wrong sizes are refused before OpenSSL reads the raw pointers, which
// carry no length.
Crypto<Owned<EVP_CIPHER_CTX>> gcmStart(bool encrypt, std::string_view key, std::string_view nonce,
                                       std::string_view aad) {
    if (key.size() != 32 || nonce.size() != gcmNonceSize) return failed("AES-256-GCM sizes");
    if (!sslLoaded()) return failed(noCrypto.c_str());
    Owned<EVP_CIPHER_CTX> ctx(ssl().EVP_CIPHER_CTX_new());
    if (!ctx) return failed("EVP_CIPHER_CTX_new");
    int ok = encrypt ? ssl().EVP_EncryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                     : ssl().EVP_DecryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    if (ok != 1) return failed("EVP_CipherInit_ex");
    // The nonce length belongs to the chosen cipher and must be set before the nonce is read,
    // hence the two init calls around it.
    if (ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(gcmNonceSize), nullptr) != 1)
        return failed("EVP_CTRL_GCM_SET_IVLEN");
    ok = encrypt ? ssl().EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce))
                 : ssl().EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce));
    if (ok != 1) return failed("EVP_CipherInit_ex");
    int outSize = 0;
    // A null output marks these bytes as authenticated but not encrypted. They must go in before
    // any text.
    if (!aad.empty()) {
        ok = encrypt ? ssl().EVP_EncryptUpdate(ctx.get(), nullptr, &outSize, bytes(aad), static_cast<int>(aad.size()))
                     : ssl().EVP_DecryptUpdate(ctx.get(), nullptr, &outSize, bytes(aad), static_cast<int>(aad.size()));
        if (ok != 1) return failed("EVP_CipherUpdate (AAD)");
    }
    return ctx;
}

}  // namespace

// Returns the ciphertext, as long as the plaintext, with the tag behind it. A nonce must not be
// used twice with one key for different texts, or GCM loses its protection. An empty plaintext
// gives the tag alone.
Crypto<std::string> aesGcmSeal(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view plaintext) {
    auto ctx = gcmStart(true, key, nonce, aad);
    if (!ctx) return ctx.error();
    std::string out(plaintext.size() + gcmTagSize, '\0');
    auto* into = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    if (!plaintext.empty() &&
        ssl().EVP_EncryptUpdate(ctx->get(), into, &written, bytes(plaintext), static_cast<int>(plaintext.size())) != 1)
        return failed("EVP_EncryptUpdate");
    int tail = 0;
    if (ssl().EVP_EncryptFinal_ex(ctx->get(), into + written, &tail) != 1) return failed("EVP_EncryptFinal_ex");
    // GCM works as a stream without padding, so the final call adds no bytes and the total must
    // equal the plaintext's length.
    if (static_cast<std::size_t>(written + tail) != plaintext.size()) return failed("EVP_EncryptFinal_ex");
    // The tag exists only once EVP_EncryptFinal_ex has run.
    if (ssl().EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(gcmTagSize), into + plaintext.size()) != 1)
        return failed("EVP_CTRL_GCM_GET_TAG");
    return out;
}

// Too short an input or a wrong nonce size counts as rejected, like a tag that doesn't match; a
// wrong key size is a failure from gcmStart.
Crypto<std::optional<SecretBuffer>> aesGcmOpen(std::string_view key, std::string_view nonce, std::string_view aad,
                                               std::string_view sealed) {
    if (sealed.size() < gcmTagSize || nonce.size() != gcmNonceSize) return std::optional<SecretBuffer>();
    std::string_view body = sealed.substr(0, sealed.size() - gcmTagSize);
    std::string_view tag = sealed.substr(body.size());
    auto ctx = gcmStart(false, key, nonce, aad);
    if (!ctx) return ctx.error();
    // Holds unverified plaintext until the tags are compared. Each return before that destroys the
    // buffer, which wipes it.
    SecretBuffer plain(body.size());
    int written = 0;
    if (!body.empty() &&
        ssl().EVP_DecryptUpdate(ctx->get(), plain.data(), &written, bytes(body), static_cast<int>(body.size())) != 1)
        return failed("EVP_DecryptUpdate");
    // The tag the plaintext would have, compared in constant time before anything is handed out.
    auto again = aesGcmSeal(key, nonce, aad, plain.view());
    if (!again) return again.error();
    std::string resealed = std::move(again).value();
    // Sealing the plaintext again with the same key and nonce reproduces body, so the new tag
    // covers the same ciphertext and associated data as the one received. The new tag starts at
    // body.size().
    bool same = ssl().CRYPTO_memcmp(resealed.data() + body.size(), tag.data(), gcmTagSize) == 0;
    wipe(resealed);
    if (!same) return std::optional<SecretBuffer>();
    return std::optional<SecretBuffer>(std::move(plain));
}

}  // namespace velto::kit::sealcrypto
