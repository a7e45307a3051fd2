/*
 * Checks how the older skills and tools libraries are turned into the home shapes. Each test
 * builds an older library by hand, converts it once and compares whole values, so a field carried
 * over by mistake fails as surely as a lost one.
 */
#include "VeltoKit/library/OlderLibraries.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

using Texts = std::vector<std::string>;
using SkillPlaces = std::map<std::string, SkillPlace>;

// The hash "abc123" and the last list, {"x"}, are filled in so the comparisons show that neither
// reaches the home skill.
LibrarySkill olderSkill(std::string name, std::map<std::string, SkillPlaces> on, Texts wanted = {}) {
    return LibrarySkill{name, name + " does things", true, "abc123", std::move(wanted), std::move(on), {"x"}};
}

// A skill's reach comes from its wanted list and not from where copies lie: "elsewhere" has a
// library copy for b2 but is wanted by nobody, so its reach is empty.
TEST(OlderLibraries, SkillsBecomeHomeSkills) {
    const SkillsLibrary older{{olderSkill("mixed", {{"b1", {{"studio", SkillPlace::own}, {"attic", SkillPlace::changed}}}}, {"b1", "b2"}),
                               olderSkill("mine", {{"b1", {{"studio", SkillPlace::own}, {"mini", SkillPlace::own}}}}),
                               olderSkill("elsewhere", {{"b2", {{"studio", SkillPlace::library}}}, {"b1", {}}})},
                              {{"b1", "Quill", 7}, {"b9", "Nobody", 0}}};
    const HomeSkills home = homeSkills(older);

    ASSERT_EQ(home.skills.size(), 3u);
    EXPECT_EQ(home.skills[0], (HomeSkill{"mixed", "mixed", "mixed does things", false, 1, {},
                                         Reach{false, {"b1", "b2"}, {}, true, {}}, {}, "", "", {}}))
        << "no hash, version 1, every project for the bots that want it";
    EXPECT_EQ(home.skills[2].reach, (Reach{false, {}, {}, true, {}}));

    // Shelves follow the older list of bots. b2 appears only inside the skills and gets none,
    // while b9 gets an empty one.
    ASSERT_EQ(home.bots.size(), 2u);
    // "elsewhere" lists b1 without a single place, so it is missing from this shelf.
    EXPECT_EQ(home.bots[0], (BotShelf{"b1", "Quill", {"mixed"}, {}, {OwnSkill{"mine", "mine does things", ""}}, true}))
        << "a skill with a place not its own is from the library; one with only own places is the bot's own";
    EXPECT_EQ(home.bots[1], (BotShelf{"b9", "Nobody", {}, {}, {}, true}));
    EXPECT_EQ(homeSkills(SkillsLibrary{}), HomeSkills{});
}

TEST(OlderLibraries, ServersBecomeConnectors) {
    // Two computers are listed, and the first, "Studio", becomes the holder.
    LibraryServer files{"files", "Reads files", true, {"Studio", "air"}, {"b1"}, {{"b2", {{"mini", ToolPlace::own}}}}, {}};
    files.tools.push_back(LibraryTool{"files/read", "Read", "Reads a file", "read", BotToolLevel::allow(), false,
                                      {{"b2", BotToolLevel::unknown("Later")}}});
    const LibraryServer bare{"bare", "", false, {}, {}, {}, {}};
    const HomeConnectors home = homeConnectors(ToolsLibrary{{files, bare}, {{"b1", "Quill", 2}}});

    ASSERT_EQ(home.connectors.size(), 2u);
    // Fields not set below keep their defaults, so the comparison also requires those. The kind
    // and source checks after it pin what two of the defaults are.
    HomeConnector expected;
    expected.id = "files";
    expected.name = "files";
    expected.holder = "Studio";
    expected.reach = Reach{false, {"b1"}, {}, true, {}};
    // A level word this code doesn't know, "Later", must survive the conversion unchanged.
    expected.tools = {ConnectorTool{"files/read", "Read", "Reads a file", "read", BotToolLevel::allow(), false,
                                    {{"b2", BotToolLevel::unknown("Later")}}}};
    EXPECT_EQ(home.connectors[0], expected) << "the description, inLibrary and the own places don't come across";
    EXPECT_EQ(home.connectors[0].line(), "1 tools");
    EXPECT_EQ(home.connectors[0].kind, ConnectorKind::unknown);
    EXPECT_EQ(home.connectors[0].source, "velto");

    // With no computers the holder is empty yet still counts as live, and with no tools the line
    // falls back to "Connector".
    const HomeConnector& empty = home.connectors[1];
    EXPECT_EQ(empty.holder, "");
    EXPECT_TRUE(empty.holderLive);
    EXPECT_EQ(empty.line(), "Connector");
    EXPECT_EQ(empty.signedIn, SignedIn::unknown);
    EXPECT_EQ(empty.reach, (Reach{false, {}, {}, true, {}}));

    EXPECT_EQ(home.bots, (std::vector<BotShelf>{{"b1", "Quill", {}, {}, {}, true}}));
}

}  // namespace
}  // namespace velto::kit
