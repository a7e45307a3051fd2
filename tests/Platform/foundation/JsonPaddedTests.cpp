/*
 * Checks JSON decoding straight from a caller's buffer, where the parser needs spare room after
 * the bytes. Strings are built with that room on purpose, some with text in it that would complete
 * a cut document. The results must depend on the counted bytes alone, leave the buffer unchanged,
 * and stay valid after it is overwritten.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/foundation/Json.h"

using namespace velto::platform;

namespace {

// A string whose spare room holds `after`: the bytes a parser would see if it read past the end.
std::string withRoom(std::string_view text, std::string_view after) {
    std::string s;
    // Reserving first means that neither append moves the buffer, and shrinking with resize keeps
    // the capacity. A copy of the returned string need not have that room.
    s.reserve(text.size() + after.size() + simdjson::SIMDJSON_PADDING);
    s.append(text);
    s.append(after);
    s.resize(text.size());
    return s;
}

TEST(JsonPadded, ReadsInPlaceOnlyWithRoomAfterTheBytes) {
    std::string roomy = withRoom(R"({"rows":[1,2,3]})", "");
    EXPECT_TRUE(json::PaddedBytes(roomy).padded);
    std::string tight = "[1]";  // a short string's own buffer has less room than the padding
    EXPECT_FALSE(json::PaddedBytes(tight).padded);

    auto rows = [](const json::Val& v) { return v.object().required<std::vector<int64_t>>("rows"); };
    auto inPlace = json::decodeWith<std::vector<int64_t>>(json::PaddedBytes(roomy), rows);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(*inPlace, (std::vector<int64_t>{1, 2, 3}));
    // Without the room the decode must still succeed with the same rules.
    auto copied = json::decode<std::vector<int64_t>>(json::PaddedBytes(tight));
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, (std::vector<int64_t>{1}));
}

TEST(JsonPadded, AnUnfitNumberInPlaceLeavesTheCallersBytesAlone) {
    const std::string text = R"({"big":1e999,"n":[2]})";
    std::string roomy = withRoom(text, "");
    auto n = json::decodeWith<std::vector<int64_t>>(json::PaddedBytes(roomy), [](const json::Obj& o) {
        // The number is out of a double's range, so it reads as none while the next key still
        // reads.
        EXPECT_FALSE(o.lenient<double>("big"));
        return o.required<std::vector<int64_t>>("n");
    });
    ASSERT_TRUE(n) << n.error().message();
    EXPECT_EQ(*n, (std::vector<int64_t>{2}));
    // Handling the unfit number must not leave edits in the caller's text.
    EXPECT_EQ(roomy, text);
}

TEST(JsonPadded, BytesAfterTheEndAreNeverRead) {
    // The rest of a valid text sits in the spare room; the bytes themselves stop short.
    std::string cut = withRoom(R"({"a":[1,2)", R"(]})");
    // Reading on into the room could close the list and the object, so a syntax error shows that
    // the length was kept.
    auto r = json::decode<std::map<std::string, std::vector<int64_t>>>(json::PaddedBytes(cut));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, json::DecodeError::Kind::syntax);

    std::string number = withRoom("12", "34");
    auto n = json::decode<int64_t>(json::PaddedBytes(number));
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 12);

    std::string text = withRoom(R"("ab)", R"(cd")");
    EXPECT_FALSE(json::decode<std::string>(json::PaddedBytes(text)));
}

TEST(JsonPadded, StringsReadInPlaceOutliveTheBytes) {
    std::string bytes = withRoom(R"(["first","second"])", "");
    auto r = json::decode<std::vector<std::string>>(json::PaddedBytes(bytes));
    // Overwriting before the comparison exposes any string that still points into the buffer.
    bytes.assign(bytes.size(), 'x');
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
