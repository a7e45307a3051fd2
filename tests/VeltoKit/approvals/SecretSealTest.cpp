/*
 * Exercises sealing a typed secret to a computer's P-256 public key, from the value check to the
 * JSON record. A value first passes the length and line rules, then the key is read, and then the
 * sealed record is made under a request id; Computer plays the receiving end and opens it with the
 * private scalar. Most tests use real randomness and check properties such as sizes and round
 * trips. One test swaps in fixed random bytes and compares the record with a stored fixture, so a
 * change to the format shows up there even when sealing and opening still agree with each other.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/approvals/SecretSeal.h"
#include "tests/support/TempDir.h"

namespace velto::kit {
namespace {

using platform::base64Decode;
using platform::base64Encode;

// Reads two digits at a time, so "c9af" gives the bytes 0xC9 and 0xAF. A trailing odd digit is
// dropped, and std::stoi throws if a pair doesn't start with a hex digit. Writing the bound as i +
// 1 < size also keeps an empty input from wrapping below zero.
std::string keyHex(std::string_view h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return out;
}

// The computer's key pair, as the hub holds it.
struct Computer {
    std::string scalar = keyHex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721");
    // Computed from scalar, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::string publicKey = *sealcrypto::P256Key::fromPrivate(scalar)->publicBytes();
    SecretSealKey key() const { return SecretSealKey{"k-1", base64Encode(publicKey), "studio"}; }
    // Gives nullopt for a failed open, so tests can compare with either a value or nothing. The
    // text is copied out because the view belongs to opened, which ends with this call.
    std::optional<std::string> open(const SealedSecret& s, std::string_view requestId) const {
        auto opened = openSealed(s, requestId, scalar, publicKey);
        if (!opened) return std::nullopt;
        return std::string(opened->view());
    }
};

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(SecretSeal, ProblemsCountWhatTheUserSees) {
    const std::string shortText = "That's too short to be a password: at least 4 characters.";
    const std::string longText = "That's too long: at most 4096 characters.";
    const std::string lineText = "Type it on one line, with no tabs or line breaks.";
    // Three emoji of 4 bytes each, held together by two 3-byte joiners: 18 bytes and five scalars
    // that count as one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one grapheme
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> problem;
    };
    // Limits are in graphemes, not bytes: three families are 54 bytes and still too short, while
    // 4096 three-byte characters are 12288 bytes and fit. Spaces count, so "  ab  " has six
    // characters. Length is judged before the line rule, which is why "a\n" is called too short.
    // U+0085 passes although it is a control character. The split literals stop a hex escape from
    // swallowing the "def" after it.
    const Case cases[] = {
        {"3", "abc", shortText},
        {"4", "abcd", std::nullopt},
        {"4096", std::string(4096, 'x'), std::nullopt},
        {"4097", std::string(4097, 'x'), longText},
        {"three emoji of several scalars", repeat(family, 3), shortText},
        {"four emoji of several scalars", repeat(family, 4), std::nullopt},
        {"4096 three-byte characters", repeat("\xE6\x97\xA5", 4096), std::nullopt},
        {"4097 three-byte characters", repeat("\xE6\x97\xA5", 4097), longText},
        {"tab", "abc\tdef", lineText},
        {"line feed", "abcdef\n", lineText},
        {"carriage return", "\rabcdef", lineText},
        {"delete", "abc\x7F" "def", lineText},
        {"U+0085 kept", "abc\xC2\x85" "def", std::nullopt},
        {"spaces kept", "  ab  ", std::nullopt},
        {"two characters with a line feed", "a\n", shortText},
    };
    for (const auto& c : cases) EXPECT_EQ(SecretSeal::problem(c.text), c.problem) << c.name;
}

TEST(SecretSeal, ABadValueOrKeyStopsBeforeAnythingIsComputed) {
    Computer computer;
    std::string offCurve = computer.publicKey;
    // Byte 64 is the last byte of Y. With one bit flipped the length and the 0x04 prefix still
    // look right, so the point itself has to be checked against the curve.
    offCurve[64] = static_cast<char>(offCurve[64] ^ 1);
    std::string compressed = computer.publicKey.substr(0, 33);
    // The same X behind a 0x02 prefix is a valid compressed point, so this case is refused for its
    // form and not for its position.
    compressed[0] = '\x02';
    const std::string good = base64Encode(computer.publicKey);
    struct Case {
        const char* name;
        std::string publicKey;
    };
    // 65 bytes encode to 88 characters. The line break at 44 and the leading space would pass a
    // decoder that skips whitespace, so they pin strict reading. The 1 MB case is made of legal
    // characters and has to fail on size.
    const Case cases[] = {
        {"empty", ""},
        {"a stray character", good.substr(0, 10) + "*" + good.substr(11)},
        {"a line break", good.substr(0, 44) + "\n" + good.substr(44)},
        {"a space", " " + good},
        {"33-byte compressed key", base64Encode(compressed)},
        {"65 bytes off the curve", base64Encode(offCurve)},
        {"1 MB", std::string(1 << 20, 'A')},
        {"url alphabet", "-_" + good.substr(2)},
    };
    for (const auto& c : cases) {
        SecretSealKey key{"k-1", c.publicKey, std::nullopt};
        // The value is a good one, so the error can come from the key alone.
        EXPECT_EQ(SecretSeal::seal("hunter22", "r1", key).error(), SecretSealError::badKey()) << c.name;
    }
    // Both the value and the key are bad here, and the value's error wins. That fixes the order:
    // the user hears about the typing before the key is looked at.
    auto bad = SecretSeal::seal("ab", "r1", SecretSealKey{"k-1", "", std::nullopt});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, SecretSealError::Kind::badValue);
    EXPECT_EQ(bad.error().errorDescription(), "That's too short to be a password: at least 4 characters.");
    EXPECT_EQ(SecretSealError::badKey().errorDescription(),
              "The computer's key didn't read, so nothing was sent. Try again.");
}

TEST(SecretSeal, ASealOpensOnlyForItsRequestAndUntouched) {
    Computer computer;
    // Outer spaces and U+0085 must come back byte for byte, so nothing may trim or normalise the
    // value before sealing. It is 15 bytes long, which makes the ciphertext 31.
    const std::string value = "  pass word \xC2\x85 ";
    auto first = SecretSeal::seal(value, "req-1", computer.key());
    auto second = SecretSeal::seal(value, "req-1", computer.key());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->v, 1);
    EXPECT_EQ(first->keyId, "k-1");
    auto epk = base64Decode(first->epk);
    ASSERT_TRUE(epk);
    EXPECT_EQ(epk->size(), 65u);
    EXPECT_EQ((*epk)[0], '\x04');
    EXPECT_EQ(base64Decode(first->iv)->size(), 12u);
    EXPECT_EQ(base64Decode(first->ct)->size(), value.size() + 16);
    // The same value for the same request must still give a new ephemeral key and a new iv each
    // time, and so different ciphertext.
    EXPECT_NE(first->epk, second->epk);
    EXPECT_NE(first->iv, second->iv);
    EXPECT_NE(first->ct, second->ct);

    EXPECT_EQ(computer.open(*first, "req-1"), value);
    EXPECT_EQ(computer.open(*second, "req-1"), value);
    // The request id takes part in the opening, so a seal moved to another request yields nothing.
    EXPECT_EQ(computer.open(*first, "req-2"), std::nullopt);
    // Changes one bit of the decoded bytes and encodes them again. The text stays valid base64, so
    // a failed open comes from the content and not from decoding. Offsets 1 and 5 fit within the
    // shortest field, the 12-byte iv.
    auto flip = [](std::string b64, std::size_t at) {
        std::string bytes = *base64Decode(b64);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return base64Encode(bytes);
    };
    for (auto field : {&SealedSecret::ct, &SealedSecret::iv, &SealedSecret::epk}) {
        for (std::size_t at : {std::size_t{1}, std::size_t{5}}) {
            SealedSecret changed = *first;
            changed.*field = flip(changed.*field, at);
            EXPECT_EQ(computer.open(changed, "req-1"), std::nullopt) << changed.*field;
        }
    }
}

TEST(SecretSeal, AFixedRandomSourceGivesTheIndependentlyComputedRecord) {
    auto fixture = nlohmann::ordered_json::parse(test::readWholeFile(test::sourceDir() / "tests/fixtures/secrets/known-seal.json"));
    // Draws are handed out in order: the ephemeral private key first, then the nonce. Sealing that
    // asks in another order, for other sizes or a third time fails in the source below.
    std::deque<std::string> draws{keyHex(fixture["ephemeralPrivate"].get<std::string>()),
                                  keyHex(fixture["nonce"].get<std::string>())};
    sealcrypto::RandomSource fixed = [&](unsigned char* into, std::size_t size) {
        // An ASSERT in a lambda leaves just the lambda, so sealing carries on with an unfilled
        // buffer and later checks may fail as well; the first failure is the one to read.
        ASSERT_FALSE(draws.empty());
        ASSERT_EQ(draws.front().size(), size);
        std::copy(draws.front().begin(), draws.front().end(), into);
        draws.pop_front();
    };
    auto key = platform::json::decode<SecretSealKey>(fixture["key"].dump());
    ASSERT_TRUE(key);
    auto sealed = SecretSeal::seal(fixture["value"].get<std::string>(), fixture["requestId"].get<std::string>(), *key, fixed);
    ASSERT_TRUE(sealed);
    // Compared as text, so key order counts too; ordered_json keeps the fixture's keys in the
    // order they have in the file.
    EXPECT_EQ(platform::json::text(sealed->toJson()), fixture["sealed"].dump());
    auto back = platform::json::decode<SealedSecret>(fixture["sealed"].dump());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *sealed);
}

TEST(SecretSeal, TheRecordsHaveTheirKeys) {
    SealedSecret s{1, "k", "e", "i", "c"};
    EXPECT_EQ(platform::json::text(s.toJson()), R"({"v":1,"keyId":"k","epk":"e","iv":"i","ct":"c"})");
    for (const char* missing : {"v", "keyId", "epk", "iv", "ct"}) {
        auto o = nlohmann::json::parse(platform::json::text(s.toJson()));
        o.erase(missing);
        EXPECT_FALSE(platform::json::decode<SealedSecret>(o.dump())) << missing;
    }
    // A key without a name leaves the field out instead of writing null.
    EXPECT_EQ(platform::json::text(SecretSealKey{"k", "p", std::nullopt}.toJson()), R"({"keyId":"k","publicKey":"p"})");
    EXPECT_FALSE(platform::json::decode<SecretSealKey>(R"({"keyId":"k"})"));
    EXPECT_EQ(SecretSeal::info.size(), 15u);
    // The request id is appended as it is after one space; a space inside it is not escaped.
    EXPECT_EQ(SecretSeal::context("r 1"), "velto-secret-v1 r 1");
}

}  // namespace
}  // namespace velto::kit
