#pragma once
// How a fuzz input drives the sealed-secret code, shared by fuzz_secrets and the test that replays what it
// found: the bytes are read as a computer's key and as a sealed record, decoded as Base64, taken as a
// public key, opened with a fixed computer key, and, when they are a value that may be sealed, sealed and
// opened again. Promises: Base64 that decodes encodes back to itself; a public key is 65 bytes; a seal
// has its record's sizes, opens to the value and to nothing under another request; no error text holds
// the value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/approvals/SecretSeal.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runSecretsInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    using namespace kit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    static const std::string scalar = std::string(31, '\0') + "\x2a";
    static const std::string computer = *sealcrypto::P256Key::fromPrivate(scalar)->publicBytes();

    if (auto decoded = platform::base64Decode(bytes)) {
        if (platform::base64Encode(*decoded) != bytes) return "Base64 that decoded encodes to other text";
        if (auto key = sealcrypto::P256Key::fromPublic(*decoded); key && decoded->size() != 65)
            return "a public key that isn't 65 bytes";
    }
    if (auto key = json::decode<SecretSealKey>(bytes)) {
        auto sealed = SecretSeal::seal("fuzz value", "r", *key);
        if (!sealed && sealed.error() != SecretSealError::badKey()) return "a key failed otherwise than badKey";
        if (sealed && (sealed->epk.size() != 88 || sealed->iv.size() != 16)) return "a seal of the wrong sizes";
    }
    if (auto record = json::decode<SealedSecret>(bytes)) (void)openSealed(*record, "r", scalar, computer);

    SecretSealKey fixed{"k", platform::base64Encode(computer), std::nullopt};
    auto sealed = SecretSeal::seal(bytes, "req", fixed);
    if (!sealed) {
        if (bytes.size() >= 4 && sealed.error().errorDescription().find(bytes) != std::string::npos)
            return "an error text holds the value";
        if (!SecretSeal::problem(bytes)) return "a sealable value failed to seal";
        return {};
    }
    if (platform::base64Decode(sealed->ct)->size() != bytes.size() + 16) return "a ciphertext of the wrong size";
    auto opened = openSealed(*sealed, "req", scalar, computer);
    if (!opened || opened->view() != bytes) return "a seal didn't open to its value";
    if (openSealed(*sealed, "req2", scalar, computer)) return "a seal opened for another request";
    return {};
}

}  // namespace velto::fuzz
