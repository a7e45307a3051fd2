// Colour words, marks, the icon setting, the local colour move's steps and the look change.

#include "VeltoKit/bots/BotColourMigration.h"

#include <gtest/gtest.h>

#include "Platform/defaults/MemoryDefaults.h"
#include "VeltoKit/bots/BotColourNames.h"
#include "VeltoKit/bots/BotIcons.h"
#include "VeltoKit/bots/BotMarks.h"
#include "tests/VeltoKit/bots/BotsTesting.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

TEST(BotColourNames, HexNamed) {
    struct Case {
        const char* text;
        std::optional<uint32_t> hex;
    };
    // Words ignore case and may be synonyms: "Grey" and "amber" both work. Spaces and tabs around
    // the text are dropped, but a line feed is not, so "blue\n" has no colour. After a hash
    // exactly six hex digits must follow. "#+12345", "# 12345", "#-12345" and "#0x1234" do have
    // six characters there, and a general number parser could accept them, so each digit needs its
    // own check.
    const Case cases[] = {
        {"  Teal", 0x2DB7C4}, {"Grey", 0x7C8798},   {"#ff8a3d", 0xFF8A3D}, {"#FF8A3D", 0xFF8A3D},
        {"\tblue ", 0x4F7DF3}, {"blue\n", std::nullopt}, {"#fff", std::nullopt}, {"navy", std::nullopt},
        {"#12345g", std::nullopt}, {"#1234567", std::nullopt}, {"#+12345", std::nullopt}, {"# 12345", std::nullopt},
        {"#0x1234", std::nullopt}, {"#-12345", std::nullopt}, {"amber", 0xFFB020}, {"#teal", std::nullopt},
        {"", std::nullopt},    {"#", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BotColourNames::hex(c.text), c.hex) << c.text;
}

TEST(BotColourNames, NameForHex) {
    struct Case {
        uint32_t hex;
        const char* name;
    };
    // Bits above the low 24 are ignored, so 0xABF2555A is still "red". A colour without a word
    // becomes a hash and six upper-case digits padded with zeros, as 0xFF000001 gives "#000001".
    const Case cases[] = {{0xFFB020, "yellow"},   {0x2DB7C4, "teal"},    {0x7C8798, "gray"},
                          {0xFF7A66, "#FF7A66"},  {0x0A0B0C, "#0A0B0C"}, {0xAB000000u | 0xF2555A, "red"},
                          {0xFF000001u, "#000001"}};
    for (const auto& c : cases) EXPECT_EQ(BotColourNames::name(c.hex), c.name) << std::hex << c.hex;
    // Every word comes back as itself.
    for (const auto& w : BotColourNames::words()) EXPECT_EQ(BotColourNames::name(*BotColourNames::hex(w.name)), w.name);
}

TEST(BotMarks, ChoiceDrawnAndJson) {
    EXPECT_EQ(BotMarks::choice("pencil.line"), (BotMarkChoice{"pencil.line", "Write", "pencil-line"}));
    EXPECT_EQ(BotMarks::choice(std::nullopt), std::nullopt);
    EXPECT_EQ(BotMarks::choice("star"), std::nullopt);
    struct Case {
        std::optional<std::string> symbol;
        std::optional<std::string> drawn;
    };
    // A plain circle draws no mark, the same result as for an unknown symbol or none, so callers
    // can't tell these apart from the answer. The dashed square does count as a mark.
    const Case cases[] = {{"circle.fill", std::nullopt}, {"crown", "crown"}, {"star", std::nullopt},
                          {std::nullopt, std::nullopt}, {"square.dashed", "square.dashed"}};
    for (const auto& c : cases) EXPECT_EQ(BotMarks::drawn(c.symbol), c.drawn) << c.symbol.value_or("none");
    EXPECT_EQ(BotMarks::all().front().symbol, BotMarks::plain);
    const auto read = velto::test::mustRead<BotMarkChoice>(R"({"symbol":"crown","name":"Lead","lucide":"crown"})");
    EXPECT_EQ(velto::test::written(read), R"({"symbol":"crown","name":"Lead","lucide":"crown"})");
    // Reading is strict: a missing key or a number in place of a text refuses the record instead
    // of filling in a default.
    EXPECT_FALSE(velto::test::read<BotMarkChoice>(R"({"symbol":"crown","name":"Lead"})"));
    EXPECT_FALSE(velto::test::read<BotMarkChoice>(R"({"symbol":"crown","name":"Lead","lucide":1})"));
}

TEST(BotIcons, SavedAndShowsOrb) {
    platform::MemoryDefaults defaults;
    // With nothing stored the answer is the true passed in. Just a stored bool can override it,
    // which the false below does by replacing the text under the same key.
    EXPECT_TRUE(BotIcons::saved(defaults, true));
    defaults.set("look.botIcons", "no");
    EXPECT_TRUE(BotIcons::saved(defaults, true)) << "a text isn't a setting";
    defaults.set("look.botIcons", false);
    EXPECT_FALSE(BotIcons::saved(defaults, true));
    struct Case {
        bool on;
        double size;
        bool choosing;
        bool shows;
    };
    // With icons off the size limit is strict: 20.0 hides the orb and 20.5 shows it. Having icons
    // on, or being in the middle of choosing, shows it even at 10.
    const Case cases[] = {{false, 20.0, false, false}, {false, 20.5, false, true}, {true, 10, false, true},
                          {false, 10, true, true}};
    for (const auto& c : cases) EXPECT_EQ(BotIcons::showsOrb(c.on, c.size, c.choosing), c.shows) << c.size;
}

// The id doubles as the name, so a test names a bot once. Without a look the bot counts as not yet
// having one, which decides its step below.
Bot madeBot(std::string id, bool made, std::optional<BotLook> look = std::nullopt) {
    Bot b = bots_testing::namedBot(BotID::fromRaw(id), id);
    b.made = made;
    b.look = std::move(look);
    return b;
}

TEST(BotColourMigration, Steps) {
    using Step = BotColourMigration::Step;
    // One bot for each outcome: a made bot without a look, one that already has a look, one that
    // isn't made, one with no local colour, and one whose colour has no word.
    const std::vector<Bot> bots{madeBot("outside:A", true), madeBot("outside:B", true, BotLook{"crown", "red"}),
                                madeBot("claude", false), madeBot("outside:C", true), madeBot("codex", true)};
    std::vector<std::string> asked;
    // The callback stands for the local colour store and notes each lookup, so the test can check
    // who was asked as well as what came out.
    const auto steps = BotColourMigration::steps(bots, [&](const std::string& wire) -> std::optional<uint32_t> {
        asked.push_back(wire);
        if (wire == "outside:A") return 0xA98BFF;
        if (wire == "outside:B") return 0x123456;
        if (wire == "claude") return 0xF2555A;
        if (wire == "codex") return 0xFF7A66;
        return std::nullopt;
    });
    // outside:A has a local colour and no look, so 0xA98BFF is pushed as a circle in "purple".
    // outside:B keeps its red crown, and its local colour is merely forgotten. outside:C has
    // nothing stored and gets no step. codex gets the hex text because 0xFF7A66 has no word. Steps
    // follow the order of the bots.
    EXPECT_EQ(steps, (std::vector<Step>{Step::push("outside:A", BotLook{"circle.fill", "purple"}), Step::forget("outside:B"),
                                        Step::push("codex", BotLook{"circle.fill", "#FF7A66"})}));
    // claude isn't made, so it is passed over before the lookup, although the callback has a
    // colour for it.
    EXPECT_EQ(asked, (std::vector<std::string>{"outside:A", "outside:B", "outside:C", "codex"}));
}

TEST(BotColourMigration, TheLookChangesBytesAndReply) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    // The reply carries a different look from the one sent below, so the test can tell which of
    // the two the result is built from.
    hub.reply("bot.update", R"({"bot":{"id":"outside:A","name":"A","provider":"claude","look":{"symbol":"crown","color":"red"},
        "model":"","effort":"","instructions":"","approval":"auto","places":[]}})");
    auto made = velto::test::runOnLoop(loop, updateBotLook(hub, "outside:A", BotLook{"circle.fill", "#FF7A66"}, "c-1"));
    ASSERT_TRUE(made);
    // The hub's answer wins: the circle was sent, the crown came back, and the crown is what the
    // caller gets.
    EXPECT_EQ(made->look, (BotLook{"crown", "red"}));
    // Compares the exact text sent, so key order and the spelling "color" are part of the check.
    EXPECT_EQ(hub.calls.at(0).input.dump(),
              R"({"bot":"outside:A","look":{"symbol":"circle.fill","color":"#FF7A66"},"clientId":"c-1"})");
    // A made bot at the top is not the answer.
    hub.reply("bot.update", R"({"id":"outside:A","name":"A","provider":"claude","model":"","effort":"",
        "instructions":"","approval":"auto","places":[]})");
    // The bot has to sit under "bot"; without that key the call fails instead of returning a bot
    // with empty fields.
    EXPECT_FALSE(velto::test::runOnLoop(loop, updateBotLook(hub, "outside:A", BotLook{}, "c-2")));
}

}  // namespace
}  // namespace velto::kit
