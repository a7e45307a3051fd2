/*
 * Checks how a list of bot tools is read from JSON and turned into what people see. Reading
 * forgives nearly everything but a missing action, and levels keep their raw text so that unknown
 * ones survive. From the tools come sections, notes, a summary line and, for one bot, rows with or
 * without a switch. Those rows build on the bot's level, which mixes the general level with the
 * bot's own entry. The tests need no hub, clock or loop, as all of it is plain values.
 */
#include "VeltoKit/bots/BotTools.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"

namespace velto::kit {
namespace {

// A failed read is recorded with its text and gives an empty list, so the calling test goes on
// without touching an empty result.
BotTools read(const std::string& text) {
    auto tools = platform::json::decode<BotTools>(text);
    EXPECT_TRUE(tools) << text;
    return tools ? *tools : BotTools{};
}

BotTool tool(std::string action, BotToolLevel level, bool canAllow = true, bool canAsk = true,
             std::vector<BotTool::Own> bots = {}) {
    BotTool t;
    // The action is copied here and moved into the title on the next line; the other way round,
    // the action would end up with a moved-from string.
    t.action = action;
    t.title = std::move(action);
    t.level = std::move(level);
    t.canAllow = canAllow;
    t.canAsk = canAsk;
    t.bots = std::move(bots);
    return t;
}

// Matching is exact, so "ALLOW" is unknown and not allowed. Unknown levels compare by their raw
// text, which makes "ALLOW" and "Allow" differ. The list of all levels holds only the three that
// can be picked.
TEST(BotToolLevel, ReadingAndWords) {
    struct Case {
        const char* raw;
        BotToolLevel::Case kind;
        const char* word;
    };
    const Case cases[] = {{"allow", BotToolLevel::Case::allow, "Allowed"}, {"ask", BotToolLevel::Case::ask, "Ask first"},
                          {"off", BotToolLevel::Case::off, "Off"},        {"ALLOW", BotToolLevel::Case::unknown, "Unknown"},
                          {"", BotToolLevel::Case::unknown, "Unknown"}};
    for (const auto& c : cases) {
        const BotToolLevel level = BotToolLevel::fromRaw(c.raw);
        EXPECT_EQ(level.kind(), c.kind) << c.raw;
        EXPECT_EQ(level.word(), c.word);
        EXPECT_EQ(level.rawValue(), c.raw);
    }
    EXPECT_NE(BotToolLevel::fromRaw("ALLOW"), BotToolLevel::allow());
    EXPECT_NE(BotToolLevel::fromRaw("ALLOW"), BotToolLevel::fromRaw("Allow"));
    EXPECT_EQ(BotToolLevel::all(), (std::vector<BotToolLevel>{BotToolLevel::allow(), BotToolLevel::ask(), BotToolLevel::off()}));
}

// Of five entries to look at, the one without an action is dropped and three tools remain. A bare
// tool falls back to its action as title, to "risky", and to the careful side: it can't be allowed
// but can ask, so its choices are ask and off. Among Scout, Quill, a nameless entry and Ivy, only
// Scout and Ivy have both bot and level.
TEST(BotTools, ReadingIsLenientButForTheAction) {
    BotTools tools = read(
        R"({"tools":[{"action":"chat.read"},{"title":"no action"},{"action":"plan.edit","title":7,"level":"ask","canAllow":true,)"
        R"("bots":[{"bot":"Scout","level":"allow"},{"bot":"Quill"},{"level":"off"},{"bot":"Ivy","level":"off"}]},)"
        R"({"action":"task.add","bots":"Scout"}]})");
    ASSERT_EQ(tools.tools.size(), 3u);
    const BotTool& bare = tools.tools[0];
    EXPECT_EQ(bare.title, "chat.read");
    EXPECT_EQ(bare.risk, "risky");
    EXPECT_EQ(bare.level, BotToolLevel::unknown(""));
    EXPECT_EQ(bare.starts, BotToolLevel::unknown(""));
    EXPECT_FALSE(bare.canAllow);
    EXPECT_TRUE(bare.canAsk);
    EXPECT_TRUE(bare.bots.empty());
    EXPECT_EQ(bare.choices(), (std::vector<BotToolLevel>{BotToolLevel::ask(), BotToolLevel::off()}));

    const BotTool& plan = tools.tools[1];
    EXPECT_EQ(plan.title, "plan.edit") << "a title of the wrong type falls back";
    ASSERT_EQ(plan.bots.size(), 2u) << "entries without a bot or level are dropped";
    EXPECT_EQ(plan.bots[1].bot, "Ivy");
    EXPECT_TRUE(tools.tools[2].bots.empty()) << "bots given as text";

    // A "tools" field that is missing or no array reads as an empty list, while a reply that isn't
    // an object fails. A caller can so tell an empty list from a broken answer.
    EXPECT_TRUE(read(R"({"tools":{"action":"x"}})").tools.empty());
    EXPECT_TRUE(read("{}").tools.empty());
    EXPECT_FALSE(platform::json::decode<BotTools>(R"([{"action":"x"}])")) << "a reply that is no object fails";
    EXPECT_FALSE(platform::json::decode<BotTools>("<html>200</html>"));
}

TEST(BotTools, GroupsBySection) {
    struct Case {
        const char* action;
        BotToolGroup group;
    };
    // The group comes from the first part of the action that isn't empty, so "..task.x" still
    // lands in tasks. Case counts: "Chat.x" goes to other, as does any word without a group, like
    // "memory".
    const Case cases[] = {{"task.add", BotToolGroup::tasks},       {"chat.read", BotToolGroup::chats},
                          {"x", BotToolGroup::other},              {"Chat.x", BotToolGroup::other},
                          {"project.x", BotToolGroup::plans},      {"plan.y", BotToolGroup::plans},
                          {"approval.ask", BotToolGroup::asking},  {"outside.ask", BotToolGroup::asking},
                          {"machine.run", BotToolGroup::computers}, {"notice.add", BotToolGroup::notes},
                          {"..task.x", BotToolGroup::tasks},       {"", BotToolGroup::other},
                          {"memory.save", BotToolGroup::other}};
    for (const auto& c : cases) EXPECT_EQ(botToolGroupOf(c.action), c.group) << c.action;

    // Sections follow a fixed order and not the list's: chats come before tasks although
    // "task.add" is first. Within a section the list's order stays, and sections without tools are
    // left out.
    BotTools tools{{tool("task.add", BotToolLevel::ask()), tool("chat.read", BotToolLevel::allow()),
                    tool("x", BotToolLevel::off()), tool("chat.send", BotToolLevel::ask())}};
    auto sections = tools.groups();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].group, BotToolGroup::chats);
    ASSERT_EQ(sections[0].tools.size(), 2u);
    EXPECT_EQ(sections[0].tools[1].action, "chat.send");
    EXPECT_EQ(sections[1].group, BotToolGroup::tasks);
    EXPECT_EQ(sections[2].group, BotToolGroup::other);
    EXPECT_EQ(title(BotToolGroup::computers), "Devices");
    EXPECT_EQ(symbol(BotToolGroup::asking), "hand.raised");
    // Groups are found by their exact name, so "Notes" finds nothing.
    EXPECT_EQ(botToolGroup("notes"), BotToolGroup::notes);
    EXPECT_EQ(botToolGroup("Notes"), std::nullopt);
}

// A note is built from up to three sentences in a fixed order: can't be allowed, can't ask first,
// and bots with a level of their own. An own level equal to the general one isn't worth a mention,
// so Ivy is missing beside Scout and Quill. With nothing to say there is no note, not an empty
// one.
TEST(BotTools, NotesAndSummary) {
    struct Case {
        BotTool tool;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {tool("a", BotToolLevel::ask(), false, true), "Can't be Allowed, because it can't be undone."},
        {tool("a", BotToolLevel::ask(), true, true), std::nullopt},
        {tool("a", BotToolLevel::ask(), true, false), "Can't be Ask first, because a bot reads your answers with it."},
        {tool("a", BotToolLevel::allow(), true, true,
              {{"Scout", BotToolLevel::ask()}, {"Ivy", BotToolLevel::allow()}, {"Quill", BotToolLevel::off()}}),
         "Set on its own for Scout Ask first, Quill Off. A pick here sets every bot."},
        {tool("a", BotToolLevel::off(), false, false, {{"Scout", BotToolLevel::fromRaw("sometimes")}}),
         "Can't be Allowed, because it can't be undone. Can't be Ask first, because a bot reads your answers with it. "
         "Set on its own for Scout Unknown. A pick here sets every bot."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.tool.note(), c.note);

    // The summary counts only ask and off, and leaves out a count of zero. An unknown level isn't
    // counted, so it reads the same as an allowed one, and so does an empty list.
    EXPECT_EQ(BotTools{}.summary(), "All allowed");
    EXPECT_EQ((BotTools{{tool("a", BotToolLevel::allow()), tool("b", BotToolLevel::fromRaw("x"))}}).summary(), "All allowed");
    EXPECT_EQ((BotTools{{tool("a", BotToolLevel::ask()), tool("b", BotToolLevel::off()), tool("c", BotToolLevel::off())}})
                  .summary(),
              "1 ask first, 2 off");
    EXPECT_EQ((BotTools{{tool("b", BotToolLevel::off())}}).summary(), "1 off");
}

TEST(BotTools, ABotsLevel) {
    // Off for every bot beats a bot's own level, so Scout's own "allow" has no effect here.
    const BotTool offForAll = tool("a", BotToolLevel::off(), true, true, {{"Scout", BotToolLevel::allow()}});
    EXPECT_EQ(offForAll.levelFor("Scout"), BotToolLevel::off());
    // Scout is listed twice, and the first entry wins. Ignoring case reaches beyond plain ASCII,
    // as "émile" finds "ÉMILE".
    const BotTool own = tool("a", BotToolLevel::ask(), true, true,
                             {{"Scout", BotToolLevel::allow()}, {"ÉMILE", BotToolLevel::off()}, {"scout", BotToolLevel::off()}});
    EXPECT_EQ(own.levelFor("scout"), BotToolLevel::allow()) << "the first entry, case ignored";
    EXPECT_EQ(own.levelFor("émile"), BotToolLevel::off());
    EXPECT_EQ(own.levelFor("Scou"), BotToolLevel::ask()) << "whole names only";
}

// A row has a switch only if the tool can be allowed and its general level is known and not off.
// Where there is none, the same words give the reason and the detail. A bot's own "off" is
// different from off for all: the switch stays and is merely not on. The level for switching off
// is ask where the tool can ask, otherwise off, as in the third case.
TEST(MayDo, Rows) {
    struct Case {
        BotTool tool;
        BotToolLevel level;
        bool hasSwitch;
        bool isOn;
        std::optional<std::string> noSwitch;
        std::string detail;
        BotToolLevel offLevel;
    };
    const Case cases[] = {
        {tool("a", BotToolLevel::fromRaw("")), BotToolLevel::fromRaw(""), false, false, "Not known yet", "Not known yet",
         BotToolLevel::ask()},
        {tool("a", BotToolLevel::off(), true, true, {{"Scout", BotToolLevel::allow()}}), BotToolLevel::off(), false, false,
         "Turned off for every bot", "Turned off for every bot", BotToolLevel::ask()},
        {tool("a", BotToolLevel::ask(), false, false), BotToolLevel::ask(), false, false, "Always asks first",
         "Always asks first", BotToolLevel::off()},
        {tool("a", BotToolLevel::allow()), BotToolLevel::allow(), true, true, std::nullopt, "Does it without asking",
         BotToolLevel::ask()},
        {tool("a", BotToolLevel::ask()), BotToolLevel::ask(), true, false, std::nullopt,
         "Asks first, and the question lands on Asking you", BotToolLevel::ask()},
        {tool("a", BotToolLevel::allow(), true, true, {{"Scout", BotToolLevel::off()}}), BotToolLevel::off(), true, false,
         std::nullopt, "Turned off for this bot", BotToolLevel::ask()},
    };
    for (const auto& c : cases) {
        auto rows = BotTools{{c.tool}}.mayDo("Scout");
        ASSERT_EQ(rows.size(), 1u);
        const MayDoRow& row = rows[0];
        EXPECT_EQ(row.level, c.level) << c.detail;
        EXPECT_EQ(row.hasSwitch(), c.hasSwitch) << c.detail;
        EXPECT_EQ(row.isOn(), c.isOn) << c.detail;
        EXPECT_EQ(row.noSwitchWords(), c.noSwitch) << c.detail;
        EXPECT_EQ(row.detail(), c.detail);
        EXPECT_EQ(row.offLevel(), c.offLevel) << c.detail;
    }
}

TEST(MayDo, SwitchRowsFirstAndTheCountLine) {
    // Names tell the rows apart: n1 can't be allowed and n2 is off for every bot, so neither gets
    // a switch, and both move behind the s rows. Each part keeps the list's order. The count
    // leaves them out too: s1 and s3 are allowed, out of five switch rows, giving 2 of 5.
    BotTools tools{{tool("n1", BotToolLevel::ask(), false), tool("s1", BotToolLevel::allow()), tool("n2", BotToolLevel::off()),
                    tool("s2", BotToolLevel::ask()), tool("s3", BotToolLevel::allow()), tool("s4", BotToolLevel::ask()),
                    tool("s5", BotToolLevel::ask())}};
    std::vector<std::string> order;
    for (const auto& row : tools.mayDo("Scout")) order.push_back(row.id());
    EXPECT_EQ(order, (std::vector<std::string>{"s1", "s2", "s3", "s4", "s5", "n1", "n2"}));
    EXPECT_EQ(tools.mayDoCount("Scout"), (BotTools::Count{2, 5}));
    EXPECT_EQ(tools.canDoWithoutAskingLine("Scout"), "Can do without asking: 2 of 5 things");

    // With two switch rows and none of them allowed, the line says so in words instead of "0 of
    // 2". The third tool is off for all and doesn't change that.
    BotTools asking{{tool("a", BotToolLevel::ask()), tool("b", BotToolLevel::ask()), tool("c", BotToolLevel::off())}};
    EXPECT_EQ(asking.canDoWithoutAskingLine("Scout"), "Asks first for everything");

    // With no switch rows there is no count and no line, which keeps "0 of 0" from being shown.
    BotTools none{{tool("a", BotToolLevel::ask(), false), tool("b", BotToolLevel::off())}};
    EXPECT_EQ(none.mayDoCount("Scout"), std::nullopt);
    EXPECT_EQ(none.canDoWithoutAskingLine("Scout"), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
