/*
 * Compares key derivation, authenticated encryption and P-256 key agreement with fixed known
 * answers, then checks which inputs are refused. Binary values are carried in std::string, built
 * by two small helpers from hex digits or from a run of consecutive bytes. Sealing and opening are
 * checked separately against the same expected bytes, so a mistake shared by both directions would
 * still show.
 */
#include <gtest/gtest.h>

#include <string>

#include "VeltoKit/approvals/SealCrypto.h"

namespace velto::kit::sealcrypto {
namespace {

// Two digits make one byte, so "0b3c" gives 0x0b, 0x3c. An odd last digit is ignored, and
// std::stoi throws if a pair doesn't start with a hex digit.
std::string hex(std::string_view h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return out;
}

// The upper end is left out: range(0xf0, 0xfa) is ten bytes, and 0x100 is needed to include 0xff.
std::string range(int from, int to) {
    std::string out;
    for (int i = from; i < to; ++i) out += static_cast<char>(i);
    return out;
}

TEST(SealCrypto, HkdfGivesTheStandardAnswers) {
    struct Case {
        std::string ikm, salt, info, okm;
    };
    const Case cases[] = {
        {std::string(22, '\x0b'), range(0, 13), range(0xf0, 0xfa),
         hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865")},
        {range(0, 0x50), range(0x60, 0xb0), range(0xb0, 0x100),
         hex("b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275"
             "600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87")},
        {std::string(22, '\x0b'), "", "",
         hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
    };
    for (const auto& c : cases) {
        // The length asked for comes from the expected answer: 42, 82 and 42 bytes. None is a
        // multiple of the 32-byte hash, so the last block has to be cut. The last case also shows
        // that salt and info may be empty.
        auto okm = hkdfSha256(c.ikm, c.salt, c.info, c.okm.size());
        ASSERT_TRUE(okm) << okm.error().step;
        EXPECT_EQ(okm->view(), c.okm);
    }
}

TEST(SealCrypto, AesGcmGivesTheStandardAnswersAndRefusesAFlippedBit) {
    const std::string key15 = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const std::string iv15 = hex("cafebabefacedbaddecaf888");
    const std::string p15 = hex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa"
        "0de657ba637b391aafd255");
    const std::string c15 = hex(
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393"
        "ba7a0abcc9f662898015ad");
    struct Case {
        const char* name;
        std::string key, iv, aad, plain, sealed;
    };
    // A sealed value is the ciphertext followed by a 16-byte tag, so sealing nothing still gives
    // 16 bytes. The last case cuts the text to 60 bytes, which ends in a partial block, and adds
    // data that is authenticated but not encrypted.
    const Case cases[] = {
        {"empty", std::string(32, '\0'), std::string(12, '\0'), "", "", hex("530f8afbc74536b9a963b4f1c4cb738b")},
        {"one block of zeros", std::string(32, '\0'), std::string(12, '\0'), "", std::string(16, '\0'),
         hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919")},
        {"without data", key15, iv15, "", p15, c15 + hex("b094dac5d93471bdec1a502270e3cc6c")},
        {"with data", key15, iv15, hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"), p15.substr(0, 60),
         c15.substr(0, 60) + hex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sealed = aesGcmSeal(c.key, c.iv, c.aad, c.plain);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(*sealed, c.sealed);
        auto opened = aesGcmOpen(c.key, c.iv, c.aad, c.sealed);
        // Two layers are checked: the outer one says that the call itself worked, the inner one
        // holds the text only if the tag matched.
        ASSERT_TRUE(opened && *opened);
        EXPECT_EQ((*opened)->view(), c.plain);
        // Flips the very first and the very last bit. For 16 sealed bytes the last is bit 127, the
        // top bit of byte 15. The last bit lies in the tag, and so does the first when the text is
        // empty; otherwise the first lies in the ciphertext.
        for (std::size_t bit : {std::size_t{0}, c.sealed.size() * 8 - 1}) {
            std::string flipped = c.sealed;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            auto refused = aesGcmOpen(c.key, c.iv, c.aad, flipped);
            // A mismatch isn't an error of the call: the outer result holds and the inner one is
            // empty.
            ASSERT_TRUE(refused);
            EXPECT_FALSE(*refused) << bit;
        }
    }
}

// The own public key is worked out from the private scalar alone, then the scalar is combined with
// the peer's point. The shared value is 32 bytes, the x coordinate of the resulting point.
TEST(SealCrypto, P256AgreesAsTheStandardSays) {
    const std::string peer = hex(
        "04700c48f77f56584c5cc632ca65640db91b6bacce3a4df6b42ce7cc838833d287db71e509e3fd9b060ddb20ba5c51dcc5948d46fbf6"
        "40dfe0441782cab85fa4ac");
    auto own = P256Key::fromPrivate(hex("7d7dc5f71eb29ddaf80d6214632eeae03d9058af1fb6d22ed80badb62bc1a534"));
    ASSERT_TRUE(own);
    EXPECT_EQ(*own->publicBytes(),
              hex("04ead218590119e8876b29146ff89ca61770c4edbbf97d38ce385ed281d8a6b23028af61281fd35e2fa7002523acc85a429"
                  "cb06ee6648325389f59edfce1405141"));
    auto peerKey = P256Key::fromPublic(peer);
    ASSERT_TRUE(peerKey);
    auto shared = own->derive(*peerKey);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->view(), hex("46fc62106420ff012e54a434fbdd2d25ccc5852060561e68040dd7778997bd7b"));
}

TEST(SealCrypto, OnlyAnUncompressedPointOnTheCurveIsAPublicKey) {
    // The private key is the number 7 as 32 big-endian bytes; its public key has 65 bytes, 0x04
    // followed by x and y.
    const std::string good = *P256Key::fromPrivate(std::string(31, '\0') + "\x07")->publicBytes();
    std::string offCurve = good;
    // Changes the lowest bit of y and leaves x alone, so length and first byte still look right.
    offCurve[64] = static_cast<char>(offCurve[64] ^ 1);
    // The first byte and x, 33 bytes in all, with 0x02 in front form a proper compressed point, so
    // it is the form that gets refused here.
    std::string compressed = good.substr(0, 33);
    compressed[0] = '\x02';
    const std::pair<const char*, std::string> refused[] = {
        {"empty", ""},
        {"compressed", compressed},
        {"off the curve", offCurve},
        {"wrong first byte", "\x05" + good.substr(1)},
        {"one byte more", good + "\x01"},
        {"all zeros", "\x04" + std::string(64, '\0')},
    };
    EXPECT_TRUE(P256Key::fromPublic(good));
    for (const auto& [name, bytes] : refused) EXPECT_FALSE(P256Key::fromPublic(bytes)) << name;
}

}  // namespace
}  // namespace velto::kit::sealcrypto
