/*
 * Pins the JSON and the links of a chat card. Cards and their changing state are written to exact
 * text and read back, with malformed input beside them to show which keys are required and which
 * values are tolerated. The link tests run in both directions, so whatever escaping link() applies
 * to a chat id must be undone by chatID().
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/ChatCardAttributes.h"

using namespace velto::kit;
using Phase = ChatCardAttributes::Phase;
using velto::test::mustRead;
using velto::test::written;

namespace {

TEST(ChatCardAttributesTest, TheFixedPartReadsBackEqualWithItsOptionalKeysLeftOut) {
    // A quarter second is exact in binary, so the number prints as written here and the comparison
    // for equality holds.
    ChatCardAttributes card{"c1", "r1", BotID::codex(), "Codex", std::nullopt, std::nullopt, 1735689600.25};
    EXPECT_EQ(written(card), R"({"chatId":"c1","runId":"r1","bot":"codex","botName":"Codex","startedAt":1735689600.25})");
    EXPECT_EQ(mustRead<ChatCardAttributes>(written(card)), card);
    EXPECT_EQ(card.startDate(), velto::platform::Date::fromUnix(1735689600.25));

    card.botSymbol = "bolt";
    card.botColor = "teal";
    // A bot id other than the built-in ones must survive the round trip as well.
    card.bot = BotID::fromRaw("scout");
    EXPECT_EQ(mustRead<ChatCardAttributes>(written(card)), card);
    // startedAt is required and must be a number: a card without it, or with text there, doesn't
    // read at all.
    EXPECT_FALSE(velto::test::read<ChatCardAttributes>(R"({"chatId":"c1","runId":"r1","bot":"claude","botName":"C"})"));
    EXPECT_FALSE(velto::test::read<ChatCardAttributes>(
        R"({"chatId":"c1","runId":"r1","bot":"claude","botName":"C","startedAt":"now"})"));
}

// A phase is matched by exact, case-sensitive text, so "Done" counts as unknown and becomes
// working. A phase that is absent or isn't text makes the whole state unreadable instead.
TEST(ChatCardAttributesTest, AnUnknownPhaseReadsAsWorkingAndNoAskNoKey) {
    struct Case {
        const char* text;
        std::optional<Phase> phase;  // none: doesn't read
    };
    const std::vector<Case> cases = {
        {R"({"phase":"needsYou","line":"Allow it?"})", Phase::needsYou},
        {R"({"phase":"stopped","line":""})", Phase::stopped},
        {R"({"phase":"thinking","line":"x"})", Phase::working},
        {R"({"phase":"Done","line":"x"})", Phase::working},
        {R"({"phase":3,"line":"x"})", std::nullopt},
        {R"({"line":"x"})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = velto::test::read<ChatCardAttributes::ContentState>(c.text);
        ASSERT_EQ(static_cast<bool>(read), c.phase.has_value());
        if (read) EXPECT_EQ(read->phase, *c.phase);
    }
    ChatCardAttributes::ContentState state{Phase::done, "Finished", std::nullopt};
    EXPECT_EQ(written(state), R"({"phase":"done","line":"Finished"})");
    // The same state now gains an ask, which shows that the key appears only when there is one to
    // write.
    state.ask = ChatCardAttributes::Ask{"req-1", "Allow", "Deny"};
    state.phase = Phase::needsYou;
    EXPECT_EQ(written(state),
              R"({"phase":"needsYou","line":"Finished","ask":{"requestId":"req-1","allow":"Allow","deny":"Deny"}})");
    EXPECT_EQ(mustRead<ChatCardAttributes::ContentState>(written(state)), state);
}

// Scheme and host must match exactly, case included, and be followed by one path part that isn't
// empty. The path is split before it is unescaped, so a%2Fb stays one part and gives a/b, while
// abc/more is turned down.
TEST(ChatCardAttributesTest, OnlyAChatLinkGivesItsId) {
    struct Case {
        const char* address;
        std::optional<std::string> id;
    };
    const std::vector<Case> cases = {
        {"velto://chat/abc", "abc"},
        {"velto://chat/a%2Fb", "a/b"},
        {"velto://chat/abc/more", std::nullopt},
        {"velto://chats/abc", std::nullopt},
        {"velto://Chat/abc", std::nullopt},
        {"Velto://chat/abc", std::nullopt},
        {"velto://chat", std::nullopt},
        {"velto://chat/", std::nullopt},
        {"https://chat/abc", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(ChatCardAttributes::chatID(c.address), c.id);
    }
}

TEST(ChatCardAttributesTest, ALinkPointsBackToItsChatWhateverTheId) {
    struct Case {
        const char* id;
        const char* link;
    };
    // Characters with a meaning in an address are escaped, and so are the dots of "..", which
    // would otherwise mean the parent folder. The é becomes its two UTF-8 bytes, C3 and A9.
    const std::vector<Case> cases = {
        {"chat-42-abc", "velto://chat/chat-42-abc"},
        {"a/b", "velto://chat/a%2Fb"},
        {"x?y#z", "velto://chat/x%3Fy%23z"},
        {"..", "velto://chat/%2E%2E"},
        {"Caf\u00e9 chat", "velto://chat/Caf%C3%A9%20chat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ChatCardAttributes card{c.id, "r", BotID::claude(), "Claude", std::nullopt, std::nullopt, 0};
        // Stops the test if there is no link, since the next line dereferences it.
        ASSERT_EQ(card.link(), std::optional<std::string>(c.link));
        EXPECT_EQ(ChatCardAttributes::chatID(*card.link()), c.id);
    }
}

}  // namespace
