/*
 * Checks how a connector's tool is read and written, and how its name, its exceptions and a list
 * of levels are put into short words. Reading fills in defaults and works out from the risk
 * whether the tool may be allowed outright, which in turn decides the levels on offer. The
 * short-name table also runs against ConnectorCall, since tools and askers are cut by the same
 * rule.
 */
#include "VeltoKit/library/ConnectorTool.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/library/ConnectorCall.h"

namespace velto::kit {
namespace {

namespace json = platform::json;
using Levels = std::vector<BotToolLevel>;

// A failed read is recorded with its text and error, and a default tool comes back, so the caller
// goes on without touching a failed result. ASSERT can't be used here because the function returns
// a value.
ConnectorTool readTool(const std::string& text) {
    auto t = json::decode<ConnectorTool>(text);
    EXPECT_TRUE(t) << text << ": " << (t ? "" : t.error().message());
    return t ? *t : ConnectorTool{};
}

TEST(ConnectorTool, ReadsWithDefaultsAndTheRiskyRule) {
    EXPECT_EQ(readTool(R"({"name":"files/read"})"),
              (ConnectorTool{"files/read", "", "", "change", BotToolLevel::ask(), true, {}}));

    struct Case {
        const char* text;
        bool canAllow;
        Levels choices;
    };
    // Without canAllow the risk decides, and only the exact word "risky" turns it off; "Risky"
    // doesn't. A canAllow that is given wins both ways, and null counts as absent. A tool that
    // can't be allowed loses that level from its choices.
    const Case cases[] = {
        {R"({"name":"t","risk":"risky"})", false, {BotToolLevel::ask(), BotToolLevel::off()}},
        {R"({"name":"t","risk":"risky","canAllow":true})", true, BotToolLevel::all()},
        {R"({"name":"t","risk":"Risky"})", true, BotToolLevel::all()},
        {R"({"name":"t","risk":"change","canAllow":false})", false, {BotToolLevel::ask(), BotToolLevel::off()}},
        {R"({"name":"t","risk":null,"canAllow":null})", true, BotToolLevel::all()},
    };
    for (const auto& c : cases) {
        const ConnectorTool t = readTool(c.text);
        EXPECT_EQ(t.canAllow, c.canAllow) << c.text;
        EXPECT_EQ(t.choices(), c.choices) << c.text;
    }

    // A null falls back to the default, but a value of the wrong type fails the whole tool.
    for (const char* bad : {R"({"title":"t"})", R"({"name":"t","title":5})", R"({"name":"t","level":1})",
                            R"({"name":"t","canAllow":"yes"})", R"({"name":"t","risk":[]})"})
        EXPECT_FALSE(json::decode<ConnectorTool>(bad)) << bad;
}

// A level that isn't known is kept as its own text: "Allow" is not the known "allow", yet it is
// written back unchanged and reads back equal.
TEST(ConnectorTool, UnknownLevelsAndOwnRows) {
    // Two of the five rows survive: b2 has no level, one row has no bot, and 7 isn't an object.
    // The unknown key `extra` is dropped and doesn't come back in the written text.
    const ConnectorTool t = readTool(
        R"({"name":"t","level":"Allow","bots":[{"bot":"b1","level":"off"},{"bot":"b2"},{"level":"ask"},7,{"bot":"b3","level":"ask"}],"extra":1})");
    EXPECT_EQ(t.level, BotToolLevel::unknown("Allow"));
    EXPECT_EQ(t.bots, (std::vector<ConnectorTool::Own>{{"b1", BotToolLevel::off()}, {"b3", BotToolLevel::ask()}}))
        << "rows without a bot or a level are left out, the others keep their order";
    const json::Ordered written = t.toJson();
    EXPECT_EQ(json::text(written),
              R"({"name":"t","title":"","description":"","risk":"change","level":"Allow","canAllow":true,)"
              R"("bots":[{"bot":"b1","level":"off"},{"bot":"b3","level":"ask"}]})");
    EXPECT_EQ(readTool(json::text(written)), t);
    // A `bots` value of the wrong shape empties the list but doesn't fail the tool.
    EXPECT_EQ(readTool(R"({"name":"t","bots":{"bot":"b1","level":"off"}})").bots.size(), 0u) << "not a list";
}

TEST(ConnectorTool, ShortNamesWhoAndShortTools) {
    struct Case {
        const char* text;
        const char* afterFirst;
    };
    // The name is cut once, at the slash after its first non-empty piece, and the rest is kept:
    // "a/b/c" gives "b/c" and "a//b" gives "/b". Leading slashes are skipped, so "//x/y" gives
    // "y". With nothing after the cut the piece itself stays, as for "x/", and a name of slashes
    // alone is kept whole.
    const Case cases[] = {
        {"a/b", "b"}, {"a", "a"}, {"/x", "x"}, {"/", "/"}, {"a/b/c", "b/c"}, {"x/", "x"},
        {"", ""},     {"//", "//"}, {"a//b", "/b"}, {"//x/y", "y"},
    };
    for (const auto& c : cases) {
        ConnectorTool tool;
        tool.name = c.text;
        EXPECT_EQ(tool.shortName(), c.afterFirst) << c.text;
        ConnectorCall call;
        call.tool = c.text;
        EXPECT_EQ(call.shortTool(), c.afterFirst) << c.text;
        std::string asker = c.text;
        // Askers are cut at a colon instead of a slash, so the same table serves once the
        // separators are swapped on both sides: "a::b" is expected to give ":b".
        std::replace(asker.begin(), asker.end(), '/', ':');
        call.asker = asker;
        std::string expected = c.afterFirst;
        std::replace(expected.begin(), expected.end(), '/', ':');
        EXPECT_EQ(call.who(), expected) << asker;
    }
}

TEST(ConnectorTool, ExceptionsAndLevelCounts) {
    auto tool = [](BotToolLevel level, std::vector<ConnectorTool::Own> bots) {
        return ConnectorTool{"t", "", "", "change", std::move(level), true, std::move(bots)};
    };
    struct Case {
        ConnectorTool tool;
        std::optional<std::string> exceptions;
    };
    // Only bots whose level differs from the tool's own are named. Unknown levels compare by their
    // text: in the last case "x" equals the tool's "x" and is left out, while "y" differs and is
    // shown, although both would read as Unknown.
    const Case cases[] = {
        {tool(BotToolLevel::ask(), {{"b1", BotToolLevel::ask()}, {"b2", BotToolLevel::off()}}), "b2: Off"},
        {tool(BotToolLevel::ask(), {{"b1", BotToolLevel::ask()}}), std::nullopt},
        {tool(BotToolLevel::ask(), {}), std::nullopt},
        {tool(BotToolLevel::off(), {{"b1", BotToolLevel::allow()}, {"b3", BotToolLevel::unknown("later")}}),
         "b1: Allowed, b3: Unknown"},
        {tool(BotToolLevel::unknown("x"), {{"b1", BotToolLevel::unknown("x")}, {"b2", BotToolLevel::unknown("y")}}),
         "b2: Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tool.exceptions(), c.exceptions) << json::text(c.tool.toJson());

    struct Count {
        Levels levels;
        std::string words;
    };
    // The words come in a fixed order, allowed, ask first, off, whatever the order of the tools.
    // Levels with a count of zero are skipped and unknown levels are not counted, so a list of
    // unknown ones gives an empty text.
    const Count counts[] = {
        {{BotToolLevel::ask(), BotToolLevel::ask(), BotToolLevel::unknown("Allow")}, "2 Ask first"},
        {{BotToolLevel::off(), BotToolLevel::allow(), BotToolLevel::allow(), BotToolLevel::unknown("x")},
         "2 Allowed \u00b7 1 Off"},
        {{BotToolLevel::off(), BotToolLevel::ask(), BotToolLevel::allow()}, "1 Allowed \u00b7 1 Ask first \u00b7 1 Off"},
        {{BotToolLevel::unknown("x")}, ""},
        {{}, ""},
    };
    for (const auto& c : counts) {
        std::vector<ConnectorTool> tools;
        for (const auto& level : c.levels) tools.push_back(tool(level, {}));
        EXPECT_EQ(library::levelCounts(tools), c.words);
    }
}

}  // namespace
}  // namespace velto::kit
