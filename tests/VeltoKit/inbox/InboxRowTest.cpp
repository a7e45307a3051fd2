/*
 * Checks how an inbox row is read from JSON, how one is built in code, and how its plain text is
 * kept apart from the `why` it can fall back on. The flag hubPlain records which of the two is
 * showing, so text and flag must change together. The last test ties the kinds to their raw words.
 */
#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/inbox/InboxRow.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

TEST(InboxRowRead, KeyAndWhyMustReadTheRestFallsBack) {
    auto row = mustRead<InboxRow>(R"({"key":"k1","kind":"approval","why":"Allow it?","detail":"d",
        "at":"2026-01-15T05:01:00Z","chatId":"c","taskId":"t","project":"p","exit":"x","plain":"In plain words",
        "details":"more"})");
    EXPECT_EQ(row.kind, InboxKind::approval);
    EXPECT_EQ(symbol(row.kind), "hand.raised");
    EXPECT_TRUE(row.at.has_value());
    EXPECT_EQ(row.plain, "In plain words");
    EXPECT_TRUE(row.hubPlain);

    // Each optional field is wrong in its own way and falls back alone: a kind with a capital
    // becomes `other`, an unreadable time and a numeric chatId become nothing, and an empty plain
    // text gives way to `why`.
    auto odd = mustRead<InboxRow>(R"({"key":"k","why":"w","kind":"Question","at":"later","chatId":4,"plain":""})");
    EXPECT_EQ(odd.kind, InboxKind::other);
    EXPECT_EQ(symbol(odd.kind), "tray");
    EXPECT_EQ(odd.at, std::nullopt);
    EXPECT_EQ(odd.chatId, std::nullopt);
    EXPECT_EQ(odd.plain, "w");
    EXPECT_FALSE(odd.hubPlain);
    EXPECT_EQ(odd.exit, "");
    EXPECT_EQ(odd.details, "");
    EXPECT_EQ(mustRead<InboxRow>(R"({"key":"k","why":"w","kind":3})").kind, InboxKind::other);

    // Without a key and a why that are both strings there is no row at all.
    for (const char* bad : {R"({"key":"k"})", R"({"key":1,"why":"w"})", R"({"why":"w"})"})
        EXPECT_FALSE(velto::test::read<InboxRow>(bad)) << bad;
}

TEST(InboxRowMade, AGivenPlainTextEvenEmptyIsTheHubs) {
    struct Case {
        std::optional<std::string> given;
        std::string plain;
        bool hubPlain;
    };
    // Unlike reading from JSON, an empty text given here is kept and counts as the hub's; only
    // nullopt falls back on `why`.
    const Case cases[] = {{std::nullopt, "Allow it?", false}, {"", "", true}, {"In short", "In short", true}};
    for (const auto& c : cases) {
        const InboxRow made("k", InboxKind::approval, "Allow it?", "d", std::nullopt, "c", std::nullopt, "p", {}, "x",
                            c.given, "more");
        EXPECT_EQ(made.plain, c.plain) << c.given.value_or("none");
        EXPECT_EQ(made.hubPlain, c.hubPlain) << c.given.value_or("none");
        EXPECT_EQ(made.why, "Allow it?");
        EXPECT_EQ(made.details, "more");
        InboxRow row = made;
        row.setPlain("other");
        // Must undo the change fully. For nullopt that means plain returns to `why` and hubPlain
        // to false, or the rows would differ.
        row.setPlain(c.given);
        EXPECT_EQ(row, made) << c.given.value_or("none");
    }
}

TEST(InboxKindWords, RawValuesAreExact) {
    for (auto kind : {InboxKind::question, InboxKind::approval, InboxKind::review, InboxKind::failed,
                      InboxKind::problem, InboxKind::other})
        EXPECT_EQ(inboxKindFromRaw(rawValue(kind)), kind);
    // Matching is by exact case, which is why a capitalised kind is read as `other` in the first
    // test.
    EXPECT_EQ(inboxKindFromRaw("Review"), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
