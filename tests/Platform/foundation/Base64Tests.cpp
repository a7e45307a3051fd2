/*
 * Checks the Base64 codec in both directions: a table of known pairs, a round trip over growing
 * lengths, and texts the decoder must answer with nullopt. Decoding is strict, so it accepts just
 * the spelling the encoder itself would produce.
 */
#include "Platform/foundation/Base64.h"

#include <gtest/gtest.h>

namespace velto::platform {
namespace {

TEST(Base64, ReadsAndWritesTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string_view("\xfb\xff\xbf", 3), "+/+/"},
    };
    for (auto [bytes, text] : vectors) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), std::string(bytes)) << text;
    }
}

TEST(Base64, EveryByteComesBackAtEveryLength) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Lengths run 0, 37, 74 up to 222. Since 37 leaves 1 when divided by 3, they cycle through no
    // padding, two "=" and one "=".
    for (std::size_t n = 0; n <= bytes.size(); n += 37) {
        auto part = bytes.substr(bytes.size() - n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n;
    }
}

TEST(Base64, RefusesWhatEncodingNeverGives) {
    // "Zg==" encodes "f"; "Zh==" differs just in the low four bits that padding discards, so
    // accepting it would give one value two spellings.
    for (std::string_view text : {
             "Zg", "Zg=", "Zm9", "Zm9vY",    // lengths
             "Zh==", "Zm9=",                 // bits left over under the padding
             "Zg==Zg==", "Z===", "====", "Zm=v",  // "=" not at the end
             "Zm9v\n", " Zm9v", "Zm 9",      // blanks and line breaks
             "Zm-_", "Zm9\xc3\xa9",          // other alphabets, other bytes
         })
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace velto::platform
