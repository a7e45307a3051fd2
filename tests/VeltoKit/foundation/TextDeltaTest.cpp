/*
 * Checks how streamed pieces of a message are read and fitted onto what is already held. A text
 * delta is placed by its offset in UTF-16 units, and a live update by its index in the list. Both
 * can follow directly, repeat what is held, or leave a gap that can't be filled from the piece
 * alone.
 */
#include "VeltoKit/foundation/TextDelta.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/LiveUpdate.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::compact;
using test::mustRead;
using test::written;

TEST(TextDelta, RoundTripAndRequiredKeys) {
    constexpr const char* full = R"({"chatId":"c","messageId":"m","offset":3,"text":"lo"})";
    auto d = mustRead<TextDelta>(full);
    EXPECT_EQ(written(d), compact(full));
    // The offset must be a whole number that isn't negative: a string, 1.5 and -1 all fail. Every
    // key is required, and a null text is refused.
    for (const char* bad : {R"({"chatId":"c","messageId":"m","text":"lo"})", R"({"chatId":"c","messageId":"m","offset":"3","text":"x"})",
                            R"({"chatId":"c","messageId":"m","offset":1.5,"text":"x"})", R"({"chatId":"c","messageId":"m","offset":-1,"text":"x"})",
                            R"({"chatId":"c","messageId":"m","offset":0,"text":null})", R"({"messageId":"m","offset":0,"text":""})"})
        EXPECT_FALSE(test::read<TextDelta>(bad)) << bad;
}

// tail returns the part of the delta that lies past the held text. "Hello" is 5 units, so "lo!" at
// offset 3 overlaps by 5 - 3 = 2 and leaves "!". An offset past the held length gives no value,
// which is different from the empty tail of a delta wholly inside it. Only the length of the held
// text counts: "ab" with "a😀" at 0 drops two units although the letters differ.
TEST(TextDelta, PlacesByUtf16Units) {
    // "😀" is two UTF-16 units, "é" one.
    struct Case {
        const char* held;
        int64_t offset;
        const char* text;
        std::optional<std::string> tail;
    } cases[] = {
        {"Hel", 3, "lo", "lo"},              // follows directly
        {"Hello", 3, "lo!", "!"},            // overlaps
        {"Hello", 1, "el", ""},              // wholly inside
        {"He", 3, "lo", std::nullopt},       // a gap: load again
        {"😀", 2, "é", "é"},                 // the emoji counts as two
        {"😀", 4, "x", std::nullopt},        // two units held, not four bytes
        {"a😀", 0, "a😀b", "b"},             // overlap across the pair
        {"😀", 0, "😀😀", "😀"},
        {"ab", 1, "b😀", "😀"},
        {"ab", 0, "a😀", "\uFFFD"},          // cuts the pair in two: its second half is repaired
        {"ab", 0, "a😀c", "\uFFFDc"},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        TextDelta d{"c", "m", c.offset, c.text};
        EXPECT_EQ(d.tail(c.held), c.tail) << c.held << " @" << c.offset << " " << c.text;
    }
    // One unit for "a", two for the emoji and one for "é", though the text is seven bytes of
    // UTF-8.
    EXPECT_EQ(utf16Length("a😀é"), 4);
    // The literals are split because a hex escape takes every hex digit that follows, so "\xFFb"
    // would swallow the b.
    EXPECT_EQ(utf16Suffix("a\xFF" "b", 1), "\uFFFD" "b");  // not UTF-8: repaired, never copied
    // Skipping more units than the text has gives an empty string.
    EXPECT_EQ(utf16Suffix("😀", 99), "");
}

TEST(LiveUpdate, ReadsStrictlyAndPlacesByIndex) {
    auto u = mustRead<LiveUpdate>(R"({"chatId":"c","messageId":"m","index":2,"update":{"sessionUpdate":"plan"}})");
    EXPECT_EQ(u.index(), 2);
    EXPECT_EQ(u.update().sessionUpdate(), "plan");
    // The argument is how many updates are held. Index 2 needs exactly two before it: with one
    // held, index 1 is still missing, and with three this update is already there.
    EXPECT_EQ(u.place(1), LiveUpdate::Placing::missing);
    EXPECT_EQ(u.place(2), LiveUpdate::Placing::append);
    EXPECT_EQ(u.place(3), LiveUpdate::Placing::alreadyHeld);
    for (const char* bad : {R"({"chatId":"c","messageId":"m","index":"2","update":{"sessionUpdate":"plan"}})",
                            R"({"chatId":"c","messageId":"m","index":2,"update":{"title":"x"}})",
                            R"({"chatId":"c","messageId":"m","index":2})", R"({"chatId":"c","index":2,"update":{"sessionUpdate":"p"}})"})
        EXPECT_FALSE(test::read<LiveUpdate>(bad)) << bad;
}

}  // namespace
}  // namespace velto::kit
