/*
 * Checks that reading an inbox is forgiving inside and strict outside: a bad button or row is
 * dropped by itself, a bad count is replaced by the number of rows read, but a top level that is
 * not an object is refused.
 */
#include <gtest/gtest.h>

#include "VeltoKit/inbox/Inbox.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

TEST(InboxRead, ButtonsReadOneByOneAndTheCountFallsBackOnTheRows) {
    auto inbox = mustRead<Inbox>(R"({"rows":[
        {"key":"a","why":"w","buttons":[
            {"label":"Yes","action":"inbox.answer","input":{"id":"1"},"primary":true,"note":""},
            {"action":"inbox.answer"},
            {"label":"Odd","action":"x","input":{"id":1},"primary":"yes","note":3},
            {"label":"Open","action":"open"}]},
        {"key":"b"},
        {"key":"c","why":"w","buttons":{"label":"not a list","action":"x"}}],
        "count":7})");
    // Row "b" has no why and is dropped. Row "c" stays, with no buttons, since its buttons are not
    // a list. The count of 7 is still taken as sent.
    ASSERT_EQ(inbox.rows.size(), 2u);
    EXPECT_EQ(inbox.count, 7);
    const auto& buttons = inbox.rows[0].buttons;
    // Four were sent; the one without a label is gone.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], (InboxButton{"Yes", "inbox.answer", {{"id", "1"}}, true, ""}));
    EXPECT_EQ(buttons[0].id(), "inbox.answer Yes");
    // One number in the input empties the whole map, here {"id":1} to {}. The wrong `primary` and
    // `note` fall back to false and nothing, and the button itself stays.
    EXPECT_EQ(buttons[1], (InboxButton{"Odd", "x", {}, false, std::nullopt}));
    EXPECT_EQ(buttons[2].label, "Open");
    EXPECT_TRUE(inbox.rows[1].buttons.empty());

    struct Case {
        const char* json;
        std::size_t rows;
        std::int64_t count;
    };
    // A count given as the string "9" is not converted: the single row makes it 1.
    for (const auto& c : {Case{"{}", 0, 0}, Case{R"({"rows":[{"key":"k","why":"w"}]})", 1, 1},
                          Case{R"({"rows":[{"key":"k","why":"w"}],"count":"9"})", 1, 1},
                          Case{R"({"rows":{"key":"k","why":"w"},"count":null})", 0, 0}}) {
        auto read = mustRead<Inbox>(c.json);
        EXPECT_EQ(read.rows.size(), c.rows) << c.json;
        EXPECT_EQ(read.count, c.count) << c.json;
    }
    EXPECT_FALSE(velto::test::read<Inbox>("[]"));
}

}  // namespace
}  // namespace velto::kit
