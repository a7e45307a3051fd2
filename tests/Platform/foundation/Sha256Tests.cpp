/*
 * Checks SHA-256 in two ways: the hex form against known digests, and the raw bytes against
 * OpenSSL for inputs of 0 to 300 bytes.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "Platform/foundation/Sha256.h"

using velto::platform::sha256;
using velto::platform::sha256Hex;

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Only the first 20 characters go into the message, since one input is a million bytes long.
    for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.substr(0, 20);
}

// Every length around the block edges (55, 56, 63, 64 ...) and bytes of every value, against OpenSSL.
TEST(Sha256, AgreesWithOpenSslAtEveryLengthAroundTheBlockEdges) {
    std::string input;
    for (int length = 0; length <= 300; ++length) {
        unsigned char expected[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(input.data(), input.size(), expected, &size, EVP_sha256(), nullptr);
        // Also catches a failed digest call, which would leave the size at 0 and nothing to
        // compare with.
        ASSERT_EQ(size, 32u);
        auto got = sha256(input);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected)) << "length " << length;
        // Added after the comparison, so the input is exactly `length` bytes long. As 37 is odd,
        // the first 256 bytes (11, 48, 85 ...) take each value once.
        input += static_cast<char>((length * 37 + 11) & 0xff);
    }
}
