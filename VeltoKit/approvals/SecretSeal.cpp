/*
 * Seals a typed secret to a computer's P-256 key, opens such a record again, and reads and writes
 * the key and the record as JSON. Sealing makes a fresh key pair, derives an AES key from the
 * point shared with the computer's key and encrypts under a new nonce; opening reaches the same
 * AES key from the computer's private half. Both must build the salt and the context byte for byte
 * alike, or the tag fails. Failures come back as values: a typed error from sealing, none from
 * opening.
 */
#include "VeltoKit/approvals/SecretSeal.h"

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

using namespace sealcrypto;

SecretSealKey SecretSealKey::read(const platform::json::Obj& o) {
    return SecretSealKey{o.required<std::string>("keyId"), o.required<std::string>("publicKey"),
                         o.optional<std::string>("computer")};
}

platform::json::Ordered SecretSealKey::toJson() const {
    auto out = platform::json::Ordered::object();
    out["keyId"] = keyId;
    out["publicKey"] = publicKey;
    if (computer) out["computer"] = *computer;
    return out;
}

SealedSecret SealedSecret::read(const platform::json::Obj& o) {
    return SealedSecret{o.required<std::int64_t>("v"), o.required<std::string>("keyId"), o.required<std::string>("epk"),
                        o.required<std::string>("iv"), o.required<std::string>("ct")};
}

platform::json::Ordered SealedSecret::toJson() const {
    auto out = platform::json::Ordered::object();
    out["v"] = v;
    out["keyId"] = keyId;
    out["epk"] = epk;
    out["iv"] = iv;
    out["ct"] = ct;
    return out;
}

std::string SecretSealError::errorDescription() const {
    switch (kind) {
    case Kind::badValue: return text;
    case Kind::badKey: return "The computer's key didn't read, so nothing was sent. Try again.";
    case Kind::crypto: return "The secret couldn't be sealed (" + text + "), so nothing was sent. Try again.";
    }
    return {};
}

// The bytes are read unsigned because a signed char would make those from 0x80 up negative, and so
// less than 0x20. U+0085 passes: its bytes are 0xC2 0x85.
bool SecretSeal::hasControlCharacter(std::string_view text) {
    // Every byte below 0x80 is a scalar of its own in UTF-8, so the bytes tell.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Lengths count graphemes, not bytes: four accented letters are long enough though they take eight
// bytes or more. The order picks the sentence: "ab" and a tab make three, so the length is
// reported, not the tab.
std::optional<std::string> SecretSeal::problem(std::string_view text) {
    std::size_t count = platform::graphemeCount(text);
    if (count < minLength)
        return "That's too short to be a password: at least " + std::to_string(minLength) + " characters.";
    if (count > maxLength) return "That's too long: at most " + std::to_string(maxLength) + " characters.";
    if (hasControlCharacter(text)) return std::string("Type it on one line, with no tabs or line breaks.");
    return std::nullopt;
}

// Request "r1" gives "velto-secret-v1 r1". The result serves both as the HKDF info and as the GCM
// associated data.
std::string SecretSeal::context(std::string_view requestId) {
    std::string out(info);
    out += ' ';
    out += requestId;
    return out;
}

platform::Result<SealedSecret, SecretSealError> SecretSeal::seal(std::string_view value, std::string_view requestId,
                                                                  const SecretSealKey& key, const RandomSource& random) {
    if (auto why = problem(value)) return SecretSealError::badValue(std::move(*why));
    auto computerKey = platform::base64Decode(key.publicKey);
    if (!computerKey) return SecretSealError::badKey();
    // Refuses a wrong size or a point off the curve before any key is made for it.
    auto computer = P256Key::fromPublic(*computerKey);
    if (!computer) return SecretSealError::badKey();

    // Without a given random source each call has its own pair, so sealing one value twice gives
    // different records.
    auto ephemeral = P256Key::generate(random);
    if (!ephemeral) return SecretSealError::crypto(ephemeral.error().step);
    auto epk = ephemeral->publicBytes();
    if (!epk) return SecretSealError::crypto(epk.error().step);
    auto shared = ephemeral->derive(*computer);
    if (!shared) return SecretSealError::crypto(shared.error().step);

    std::string info = context(requestId);
    // Decoded bytes, not Base64, with the ephemeral key first: 65 + 65 = 130 bytes. openSealed
    // joins them in the same order.
    std::string salt = *epk + *computerKey;
    auto symmetric = hkdfSha256(shared->view(), salt, info, 32);
    if (!symmetric) return SecretSealError::crypto(symmetric.error().step);

    unsigned char nonce[gcmNonceSize];
    // Drawn after the ephemeral scalar; with a given source, swapping the two draws would change
    // the known answers.
    if (!randomBytes(random, nonce, sizeof nonce)) return SecretSealError::crypto("RAND_bytes");
    std::string_view nonceBytes(reinterpret_cast<const char*>(nonce), sizeof nonce);
    // The context is authenticated but isn't part of the output, so the opener rebuilds it from
    // the request id. A 10-byte value gives 26 bytes here, tag included.
    auto sealed = aesGcmSeal(symmetric->view(), nonceBytes, info, value);
    if (!sealed) return SecretSealError::crypto(sealed.error().step);
    // The shared secret, the derived key and the ephemeral key wipe themselves as they go.
    return SealedSecret{1, key.keyId, platform::base64Encode(*epk), platform::base64Encode(nonceBytes),
                        platform::base64Encode(*sealed)};
}

std::optional<SecretBuffer> openSealed(const SealedSecret& sealed, std::string_view requestId,
                                       std::string_view privateScalar, std::string_view publicKey) {
    if (sealed.v != 1) return std::nullopt;
    auto epk = platform::base64Decode(sealed.epk);
    auto iv = platform::base64Decode(sealed.iv);
    auto ct = platform::base64Decode(sealed.ct);
    // aesGcmOpen answers for a ciphertext too short to hold a tag.
    if (!epk || !iv || !ct || iv->size() != gcmNonceSize) return std::nullopt;
    auto peer = P256Key::fromPublic(*epk);
    if (!peer) return std::nullopt;
    auto own = P256Key::fromPrivate(privateScalar);
    if (!own) return std::nullopt;
    // The computer's private half with the ephemeral public key gives the same X coordinate that
    // seal got from the opposite halves.
    auto shared = own->derive(*peer);
    if (!shared) return std::nullopt;
    std::string info = SecretSeal::context(requestId);
    // publicKey is the raw 65 bytes, not Base64. If it isn't the one the record was sealed to, the
    // salt differs and the tag fails.
    auto symmetric = hkdfSha256(shared->view(), *epk + std::string(publicKey), info, 32);
    if (!symmetric) return std::nullopt;
    auto opened = aesGcmOpen(symmetric->view(), *iv, info, *ct);
    // This catches a failed library step; a tag that doesn't match is a none inside the value,
    // passed on below.
    if (!opened) return std::nullopt;
    return std::move(opened).value();
}

}  // namespace velto::kit
