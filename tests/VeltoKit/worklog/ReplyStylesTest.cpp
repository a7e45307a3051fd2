/*
 * Checks the reply style rules as plain functions first, then the reading of a bot's style view
 * from JSON, then the three hub actions that read, set and reset a style. The JSON from viewWith
 * feeds both the reading test and the recorded hub's replies, so a change to its shape touches
 * both. The actions are run to their end one after another, and the hub's list of calls is
 * compared in that order.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/worklog/ReplyStyles.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace {

using namespace velto::kit;
namespace R = ReplyStyleRules;
namespace json = velto::platform::json;

// Byte order marks, no-break spaces and line separators count as white space, and control
// characters turn into a space, so words on either side stay apart.
TEST(ReplyStyleRules, TidyAndLetters) {
    EXPECT_EQ(R::tidy("  One.\n\n\tTwo.  "), "One. Two.");
    EXPECT_EQ(R::tidy(" \t\r\n\uFEFF\u00A0\u2028"), "");
    // The literal is split because a hex escape takes all the hex digits that follow: "\x01b" in
    // one piece would be a single escape.
    EXPECT_EQ(R::tidy("a\x01" "b\x7F" "c"), "a b c");
    // Letters are counted as UTF-16 units, so one emoji outside the basic plane is 2, while é is 1
    // although it takes two bytes in UTF-8.
    EXPECT_EQ(R::letters("\U0001F600"), 2);
    // The count is made on tidied text: "café x" is 4 + 1 + 1 = 6.
    EXPECT_EQ(R::letters("  caf\u00E9  x "), 6);
    // A composed é equals e with a combining accent, but a difference in case still counts.
    EXPECT_TRUE(R::same("caf\u00E9", "cafe\u0301"));
    EXPECT_FALSE(R::same("Cafe", "cafe"));
}

TEST(ReplyStyleRules, ProblemsAndWhenWordsMayBeWritten) {
    // One text sits exactly on the limit of 600 and the other is the first length past it.
    const std::string six00(600, 'a'), six01(601, 'a');
    const std::string tooLong = "Keep the words under 600 letters. They are 601 now, so nothing was changed.";
    const std::string customEmpty = "Write your own words, or pick a built-in style. Nothing was changed.";
    const std::string follows = "A bot that follows the default has no words of its own: pick a style first, or Custom to "
                                "write your own. Nothing was changed.";
    const std::string standard = "Default has no words to edit: pick Custom to write your own. Nothing was changed.";
    struct Case {
        std::string preset, text;
        std::optional<std::string> problem;
    };
    // Length is judged before the preset, so 601 letters give the length message even where words
    // aren't allowed at all. The padded text still reports 601, not 605, because the outer spaces
    // are gone before counting. Blank text is a problem for custom alone.
    for (const Case& c : {
             Case{"custom", six00, std::nullopt},
             Case{"custom", six01, tooLong},
             Case{"", six01, tooLong},
             Case{"default", "  " + six01 + "  ", tooLong},
             Case{"custom", "   ", customEmpty},
             Case{"", "   ", std::nullopt},
             Case{"default", "   ", std::nullopt},
             Case{"", "words", follows},
             Case{"default", "words", standard},
             Case{"brief", "words", std::nullopt},
         })
        EXPECT_EQ(R::problem(c.preset, c.text, 600), c.problem) << c.preset << " " << c.text.size();
    // Unlike problem, typedProblem lets an empty or unset field pass for custom; words typed for a
    // bot that follows the default still get the usual message.
    EXPECT_EQ(R::typedProblem("custom", std::string(""), 600), std::nullopt);
    EXPECT_EQ(R::typedProblem("custom", std::nullopt, 600), std::nullopt);
    EXPECT_EQ(R::typedProblem("", std::string("x"), 600), follows);

    // No typed text means no change, and both sides are compared after tidying, so an extra space
    // isn't an edit.
    EXPECT_FALSE(R::changed(std::nullopt, "a b"));
    EXPECT_FALSE(R::changed(std::string("a  b"), "a b"));
    EXPECT_TRUE(R::changed(std::string("a c"), "a b"));
    // Writing needs both a real change and text without a problem. Two spaces for "a c" differ and
    // pass; a blank differs from "a b" too, but custom refuses blanks.
    EXPECT_FALSE(R::mayWrite("custom", std::string("a  b"), "a b", 600));
    EXPECT_TRUE(R::mayWrite("custom", std::string("a  c"), "a b", 600));
    EXPECT_FALSE(R::mayWrite("custom", std::string("  "), "a b", 600));
    EXPECT_FALSE(R::mayWrite("custom", six01, "a b", 600));
    EXPECT_FALSE(R::mayWrite("", std::string("words"), "", 600));
}

TEST(ReplyStyleRules, PicksKindsAndLostWords) {
    const std::vector<std::string> known{"brief", "warm"};
    // An id that isn't known falls back to the empty pick. Custom is accepted without being in the
    // list, and the flag turns a known preset into custom.
    EXPECT_EQ(R::picked("gone", known, false), "");
    EXPECT_EQ(R::picked("warm", known, false), "warm");
    EXPECT_EQ(R::picked("custom", known, false), "custom");
    EXPECT_EQ(R::picked("warm", known, true), "custom");
    // The second string tells nothing from follows when the preset is empty; it doesn't alter the
    // result for default, brief or custom here.
    EXPECT_EQ(R::kind("", ""), ReplyWordsKind::nothing);
    EXPECT_EQ(R::kind("", "Be brief."), ReplyWordsKind::follows);
    EXPECT_EQ(R::kind("default", "Be brief."), ReplyWordsKind::nothing);
    EXPECT_EQ(R::kind("brief", ""), ReplyWordsKind::preset);
    EXPECT_EQ(R::kind("custom", ""), ReplyWordsKind::custom);
    EXPECT_EQ(R::savedWords("custom", " own  words ", "eff"), "own words");
    EXPECT_EQ(R::savedWords("brief", " own ", "eff"), "eff");

    auto bot = [](std::string preset, std::string text) { return BotReplyStyle{"b", "B", preset, text, {}}; };
    // Words are lost only where they belonged to custom or a known preset. The dropped text is
    // handed back exactly as held, spaces included, so " mine " isn't tidied.
    EXPECT_EQ(R::lost(bot("", "words"), known), std::nullopt);
    EXPECT_EQ(R::lost(bot("custom", ""), known), std::nullopt);
    EXPECT_EQ(R::lost(bot("custom", " mine "), known), (ReplyStyleDropped{"custom", " mine ", "Your own words were dropped."}));
    EXPECT_EQ(R::lost(bot("warm", "edited"), known), (ReplyStyleDropped{"warm", "edited", "Your edited words were dropped."}));
    EXPECT_EQ(R::lost(bot("gone", "edited"), known), std::nullopt);
}

// The extra text is spliced between two members, so it must be empty or end in a comma. The fixed
// part holds deliberate gaps: a preset with just an id, a bot without a name, the same bot twice,
// and one without "effective".
std::string viewWith(const std::string& extra) {
    return R"({"presets":[{"id":"brief","name":"Brief","description":"Short","text":"Be brief."},{"id":"x"}],)" + extra +
           R"("bots":[{"bot":"claude","preset":"","text":"","effective":{"name":"Default","text":""}},)"
           R"({"bot":"claude","name":"Second","preset":"x","text":"","effective":{"name":"D","text":""}},)"
           R"({"bot":"codex","preset":"custom","text":"Mine"}]})";
}

TEST(ReplyStyleView, ReadsLeniently) {
    struct Case {
        std::string extra;
        int64_t max;
        std::optional<std::string> defaultName;
    };
    // A limit that is absent, zero, negative, null or a string becomes 600, yet 5 is taken as
    // given, so 600 is a fallback and not a minimum. A default without a text name reads as unset.
    for (const Case& c : {
             Case{"", 600, std::nullopt},
             Case{R"("max":0,)", 600, std::nullopt},
             Case{R"("max":-1,)", 600, std::nullopt},
             Case{R"("max":"5",)", 600, std::nullopt},
             Case{R"("max":null,"default":{},)", 600, std::nullopt},
             Case{R"("max":5,"default":{"name":"Friendly"},)", 5, "Friendly"},
             Case{R"("default":{"name":3},)", 600, std::nullopt},
         }) {
        auto v = json::decode<ReplyStyleView>(viewWith(c.extra));
        ASSERT_TRUE(v) << c.extra;
        EXPECT_EQ(v.value().max, c.max) << c.extra;
        EXPECT_EQ(v.value().defaultName, c.defaultName) << c.extra;
        EXPECT_EQ(v.value().known(), std::vector<std::string>{"brief"});
        ASSERT_EQ(v.value().bots.size(), 2u);  // codex has no "effective"
        // The first bot has no name of its own, so its id stands in.
        EXPECT_EQ(v.value().bots[0].name, "claude");
        EXPECT_EQ(v.value().bots[0].effective.from, "default");
        EXPECT_EQ(v.value().bot("claude")->preset, "");  // the first of two
        EXPECT_EQ(v.value().bot("codex"), nullptr);
    }
    // Leniency stops at the outer shape: bots must be a list and presets must be there, or the
    // whole view fails.
    EXPECT_FALSE(json::decode<ReplyStyleView>(R"({"presets":[],"bots":{}})"));
    EXPECT_FALSE(json::decode<ReplyStyleView>(R"({"bots":[]})"));
    // The parts are joined with NUL characters. The length 5 is passed because building a string
    // from the bare literal would stop at the first NUL.
    EXPECT_EQ((BotReplyStyle{"b", "B", "p", "t", {"", "", "e"}}).held(), std::string("p\0t\0e", 5));
}

TEST(ReplyStyleActions, SendTheirInputsByteForByte) {
    velto::test::RecordingHub hub;
    for (const char* name : {"bot.replystyle.read", "bot.replystyle.set", "bot.replystyle.reset"}) hub.reply(name, viewWith(""));
    EXPECT_TRUE(velto::test::runToEnd(replyStyle(hub, "claude")));
    EXPECT_TRUE(velto::test::runToEnd(setReplyStyle(hub, "claude", "custom", "Be \"nice\".", "ID-1")));
    EXPECT_TRUE(velto::test::runToEnd(resetReplyStyle(hub, "claude", "ID-2")));
    ASSERT_EQ(hub.calls.size(), 3u);
    // Inputs are compared as text, so key order and quote escaping are part of the check. The
    // client id goes with the two writes and not with the read.
    EXPECT_EQ(json::text(hub.calls[0].input), R"({"bot":"claude"})");
    EXPECT_EQ(json::text(hub.calls[1].input), R"({"bot":"claude","preset":"custom","text":"Be \"nice\".","clientId":"ID-1"})");
    EXPECT_EQ(json::text(hub.calls[2].input), R"({"bot":"claude","clientId":"ID-2"})");
    for (const auto& c : hub.calls) EXPECT_FALSE(c.timeout);
    // A reply without bots can't be read as a view, so the action itself has to fail.
    hub.reply("bot.replystyle.read", R"({"presets":[]})");
    EXPECT_FALSE(velto::test::runToEnd(replyStyle(hub, "claude")));
}

}  // namespace
