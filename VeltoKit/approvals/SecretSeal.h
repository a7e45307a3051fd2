#pragma once
// A typed secret sealed so that only the hub computer that asked can open it: ephemeral P-256 key
// agreement with the computer's key, HKDF-SHA256 and AES-256-GCM, bound to the request's id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/approvals/SealCrypto.h"

namespace velto::kit {

// The key a hub computer seals secrets to; the reply of "secret.seal".
struct SecretSealKey {
    std::string keyId;
    std::string publicKey;  // Base64 of the 65-byte uncompressed P-256 point
    std::optional<std::string> computer;

    static SecretSealKey read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SecretSealKey&) const = default;
};

// The sealed value as the hub receives it.
struct SealedSecret {
    std::int64_t v = 1;
    std::string keyId;
    std::string epk;  // Base64 of the ephemeral public key, 65 bytes
    std::string iv;   // Base64 of the 12-byte nonce
    std::string ct;   // Base64 of the ciphertext and the 16-byte tag

    static SealedSecret read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const SealedSecret&) const = default;
};

struct SecretSealError {
    enum class Kind { badValue, badKey, crypto };
    Kind kind = Kind::badKey;
    // The problem's sentence for badValue; the failing step's name for crypto. Never key material.
    std::string text;

    static SecretSealError badValue(std::string problem) { return {Kind::badValue, std::move(problem)}; }
    static SecretSealError badKey() { return {Kind::badKey, {}}; }
    static SecretSealError crypto(std::string step) { return {Kind::crypto, std::move(step)}; }
    std::string errorDescription() const;
    bool operator==(const SecretSealError&) const = default;
};

struct SecretSeal {
    // Shared with the hub's reader, which must use the same label.
    static constexpr std::string_view info = "velto-secret-v1";
    static constexpr std::size_t minLength = 4;
    static constexpr std::size_t maxLength = 4096;

    // Why the typed text can't be sealed, as it is typed (nothing trimmed); none when it can.
    static std::optional<std::string> problem(std::string_view text);
    // A scalar below U+0020 or U+007F.
    static bool hasControlCharacter(std::string_view text);
    // `random` is for known answers only: it then gives the ephemeral private scalar and the nonce.
    static platform::Result<SealedSecret, SecretSealError> seal(std::string_view value, std::string_view requestId,
                                                                 const SecretSealKey& key,
                                                                 const sealcrypto::RandomSource& random = {});
    // The bytes of the context: the label, one space, the request id.
    static std::string context(std::string_view requestId);
};

// The hub's reverse, for tests and fuzzing: opens a record with the computer's private scalar and its public
// key bytes; none when anything doesn't fit or the tag fails.
std::optional<sealcrypto::SecretBuffer> openSealed(const SealedSecret& sealed, std::string_view requestId,
                                                   std::string_view privateScalar, std::string_view publicKey);

}  // namespace velto::kit
