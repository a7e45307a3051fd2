#pragma once
// The few OpenSSL steps a sealed secret needs, behind one small wrapper: P-256 keys in the uncompressed
// X9.63 form, ECDH, HKDF-SHA256 and AES-256-GCM. Key material lives in buffers that wipe themselves, and no
// failure text carries any of it. Owned by the thread that made it: nothing in it is shared.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"

namespace velto::kit::sealcrypto {

// Bytes that are wiped when they go: moving hands the block over whole, so no copy is left behind.
class SecretBuffer {
public:
    SecretBuffer() = default;
    explicit SecretBuffer(std::size_t size);
    explicit SecretBuffer(std::string_view bytes);
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer();

    unsigned char* data() { return bytes_.get(); }
    const unsigned char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.get()), size_}; }
    // Keeps the first `size` bytes, wiping the rest.
    void shrink(std::size_t size);

private:
    void wipe();
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

// Wipes a text in place, as far as it reaches.
void wipe(std::string& text);

// An OpenSSL step that failed; `step` names it and nothing else.
struct CryptoFailure {
    std::string step;
    bool operator==(const CryptoFailure&) const = default;
};

template <class T>
using Crypto = platform::Result<T, CryptoFailure>;

// Fills its buffer with random bytes. Only known-answer tests give one; otherwise the library's own source.
using RandomSource = std::function<void(unsigned char* into, std::size_t size)>;

// A P-256 key, public alone or with its private half.
class P256Key {
public:
    static constexpr std::size_t publicSize = 65;

    P256Key(P256Key&&) noexcept;
    P256Key& operator=(P256Key&&) noexcept;
    ~P256Key();

    // Exactly 65 bytes starting 0x04, a point the library's public check accepts; else none.
    static std::optional<P256Key> fromPublic(std::string_view x963);
    // A fresh key pair: from the library, or from a private scalar the random source gives.
    static Crypto<P256Key> generate(const RandomSource& random = {});
    // The key pair of a 32-byte private scalar.
    static Crypto<P256Key> fromPrivate(std::string_view scalar);

    Crypto<std::string> publicBytes() const;
    // The X coordinate of the shared point with a peer's public key.
    Crypto<SecretBuffer> derive(const P256Key& peer) const;

private:
    struct Handle;
    explicit P256Key(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

Crypto<SecretBuffer> hkdfSha256(std::string_view secret, std::string_view salt, std::string_view info,
                                std::size_t size);

inline constexpr std::size_t gcmNonceSize = 12;
inline constexpr std::size_t gcmTagSize = 16;

// The ciphertext followed by the tag.
Crypto<std::string> aesGcmSeal(std::string_view key, std::string_view nonce, std::string_view aad,
                               std::string_view plaintext);
// None when the tag doesn't match (or the sizes are wrong).
Crypto<std::optional<SecretBuffer>> aesGcmOpen(std::string_view key, std::string_view nonce, std::string_view aad,
                                               std::string_view sealed);

// False when the library has no randomness to give.
bool randomBytes(const RandomSource& random, unsigned char* into, std::size_t size);

}  // namespace velto::kit::sealcrypto
