/*
 * Checks which bots a Reach gives to, how it reads and writes JSON, how switching one bot reshapes
 * it and how it is put into words. The braces list allBots, bots, botsOff, allProjects and
 * projects, in that order. Either allBots is set and botsOff takes bots away, or it isn't and only
 * bots counts; the list not in use may still hold values, and several tests fill it on purpose.
 */
#include "VeltoKit/library/Reach.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

namespace json = platform::json;

TEST(Reach, Gives) {
    Reach all;
    all.botsOff = {"codex"};
    EXPECT_TRUE(all.gives("claude"));
    EXPECT_FALSE(all.gives("codex"));
    Reach some{false, {"claude"}, {"claude"}, true, {}};
    EXPECT_TRUE(some.gives("claude")) << "botsOff counts only for every bot";
    // Bot ids are compared with case.
    EXPECT_FALSE(some.gives("Claude"));
    EXPECT_FALSE((Reach{false, {}, {}, false, {}}).gives("claude"));
}

TEST(Reach, HashFollowsEquality) {
    Reach a{false, {"x"}, {}, true, {}};
    Reach b = a;
    EXPECT_EQ(std::hash<Reach>{}(a), std::hash<Reach>{}(b));
    // Moves "x" from one list to the other. A hash that ran the lists together would see the same
    // input for both.
    b.bots = {};
    b.botsOff = {"x"};
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<Reach>{}(a), std::hash<Reach>{}(b)) << "lists are fed apart";
}

TEST(Reach, Reading) {
    struct Case {
        const char* text;
        std::optional<Reach> read;
    };
    // A missing or null key means the default, which is all bots and all projects, while an empty
    // list means none. Only the exact word "all" is special: "All" reads as the id of one bot, and
    // any other string as a list of one. botsOff has no such short form, so a bare string there
    // fails, as does a wrong type anywhere else.
    const Case cases[] = {
        {R"({})", Reach{}},
        {R"({"bots":null,"projects":null,"botsOff":null,"other":5})", Reach{}},
        {R"({"bots":"all","botsOff":["codex"]})", Reach{true, {}, {"codex"}, true, {}}},
        {R"({"bots":"All"})", Reach{false, {"All"}, {}, true, {}}},
        {R"({"bots":"claude","projects":"p1"})", Reach{false, {"claude"}, {}, false, {"p1"}}},
        {R"({"bots":[],"projects":[]})", Reach{false, {}, {}, false, {}}},
        {R"({"bots":["a","b"],"projects":"all"})", Reach{false, {"a", "b"}, {}, true, {}}},
        {R"({"bots":5})", std::nullopt},
        {R"({"bots":{}})", std::nullopt},
        {R"({"projects":[1]})", std::nullopt},
        {R"({"botsOff":"codex"})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = json::decode<Reach>(c.text);
        if (!c.read) {
            EXPECT_FALSE(r) << c.text;
            continue;
        }
        ASSERT_TRUE(r) << c.text << ": " << r.error().message();
        EXPECT_EQ(*r, *c.read) << c.text;
    }
}

TEST(Reach, WritesThreeKeysAndReadsBack) {
    // "left" is a leftover in a list that doesn't count. Writing drops it, so this value doesn't
    // read back equal to itself.
    const Reach stray{true, {"left"}, {}, false, {}};
    EXPECT_EQ(json::text(stray.toJson()), R"({"bots":"all","projects":[],"botsOff":[]})");
    const Reach listed{false, {"a"}, {"b"}, true, {"x"}};
    EXPECT_EQ(json::text(listed.toJson()), R"({"bots":["a"],"projects":"all","botsOff":["b"]})");
    auto back = json::decode<Reach>(json::text(stray.toJson()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->allBots);
    EXPECT_TRUE(back->bots.empty()) << "the bots of an all-bots reach are not written";
}

// Every small reach over bots a, b, c (with and without some left out): switching each bot on and off
// gives that bot what was wished and changes no other bot.
TEST(Reach, SettingChangesOnlyTheSwitchedBot) {
    const std::vector<std::string> among = {"a", "b", "c"};
    std::vector<std::vector<std::string>> subsets;
    // Each bit of the mask stands for one bot: 5 is binary 101 and gives {a, c}.
    for (int mask = 0; mask < 8; ++mask) {
        std::vector<std::string> s;
        for (int i = 0; i < 3; ++i)
            if (mask & (1 << i)) s.push_back(among[static_cast<size_t>(i)]);
        subsets.push_back(s);
    }
    std::vector<Reach> reaches;
    for (const auto& off : subsets) reaches.push_back(Reach{true, {}, off, true, {}});
    // Some listed reaches carry a botsOff of {"a"} that has no effect yet. Take bots {a, b} and
    // switch c on: the result covers all three, and if it became an all-bots reach with that
    // botsOff kept, a would lose the skill.
    for (const auto& on : subsets)
        for (const auto& off : {std::vector<std::string>{}, std::vector<std::string>{"a"}})
            reaches.push_back(Reach{false, on, off, false, {"p"}});
    for (const auto& reach : reaches)
        for (const auto& bot : among)
            for (bool on : {true, false}) {
                const Reach after = reach.setting(bot, on, among);
                const std::string what = json::text(reach.toJson()) + " " + bot + (on ? " on" : " off");
                EXPECT_EQ(after.gives(bot), on) << what;
                for (const auto& other : among)
                    if (other != bot) EXPECT_EQ(after.gives(other), reach.gives(other)) << what << ", " << other;
                // The two sorts of reach above differ in their projects, so this covers both all
                // projects and a list.
                EXPECT_EQ(after.allProjects, reach.allProjects);
                EXPECT_EQ(after.projects, reach.projects);
            }
}

TEST(Reach, SettingShapes) {
    const Reach onlyB{false, {"b"}, {}, true, {}};
    EXPECT_EQ(onlyB.setting("a", true, {"a", "b"}), (Reach{true, {}, {}, true, {}})) << "covering every bot";
    // Even a bot outside the list turns the reach into all bots here, so callers need to pass the
    // real list of bots.
    EXPECT_TRUE(onlyB.setting("z", true, {}).allBots) << "an empty list of bots is always covered";
    // "x" isn't among the bots passed in, so it isn't listed when "a" is switched off. It had
    // nothing before and has nothing after.
    const Reach all{true, {}, {"x"}, true, {}};
    EXPECT_EQ(all.setting("a", false, {"a", "b", "c"}), (Reach{false, {"b", "c"}, {"x"}, true, {}}))
        << "switching off keeps the others in order and botsOff as it was";
}

// Bots are shown by name, or by id when the map has no name for them, as with "zed". Projects are
// only counted.
TEST(Reach, Words) {
    const std::map<std::string, std::string> names = {{"a", "Ann"}, {"b", "Bob"}};
    EXPECT_EQ(Reach{}.words(names), "All bots, all projects");
    EXPECT_EQ((Reach{true, {}, {"a"}, true, {}}).words(names), "All bots, all projects") << "botsOff never shows";
    EXPECT_EQ((Reach{false, {}, {}, false, {}}).words(names), "No bots, no projects");
    EXPECT_EQ((Reach{false, {"a", "b"}, {}, false, {"p"}}).words(names), "Ann and Bob, 1 project");
    EXPECT_EQ((Reach{false, {"zed"}, {}, false, {"p", "q"}}).words(names), "zed, 2 projects");
}

}  // namespace
}  // namespace velto::kit
