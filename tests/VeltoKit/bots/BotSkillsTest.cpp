/*
 * Checks who may use a skill, how the library is grouped, searched and counted, and the words
 * shown for it. The fixture builds a small library of skills and bot shelves, and the rules object
 * reads that same library at each question, so a test can change it and ask again. A bot's shelf
 * decides what it may use; a skill's reach decides its group, and also the use for a bot without a
 * shelf. Skills a bot has of its own are kept apart and merged by name. The words for effort
 * values are tested at the end, without the fixture.
 */
#include "VeltoKit/bots/BotSkills.h"

#include <gtest/gtest.h>

#include "VeltoKit/bots/EffortWords.h"

namespace velto::kit {
namespace {

HomeSkill skill(std::string id, std::string name, Reach reach = {}, std::string description = "", bool builtIn = false) {
    HomeSkill s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.description = std::move(description);
    s.builtIn = builtIn;
    s.reach = std::move(reach);
    return s;
}

// The false takes the skill out of everywhere, so the projects alone place it; an empty list puts
// it in no project.
Reach inProjects(std::vector<std::string> projects) { return Reach{true, {}, {}, false, std::move(projects)}; }

// Joins id and title, so one comparison checks both along with the order.
std::vector<std::string> ids(const std::vector<SkillGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id + "=" + g.title);
    return out;
}

std::vector<std::string> names(const SkillGroup& g) {
    std::vector<std::string> out;
    for (const auto& s : g.skills) out.push_back(s.name);
    return out;
}

struct BotSkillsTest : ::testing::Test {
    // Declared before the rules, which are built over it. The constructor fills it only
    // afterwards, and the rules still see it all.
    HomeSkills library;
    BotSkills rules{library, "en_US"};
    // There is no name for p-raw, so its group and scope have to fall back on the id.
    ProjectNames projectNames{{"p-zed", "zed works"}, {"p-alpha", "Alpha"}, {"p-beta", "beta"}};

    BotSkillsTest() {
        // Tests pick skills by their place here, from 0 for mail to 8 for apple, so a new one
        // belongs at the end. The names mix capitals and small letters to show that sorting
        // ignores case.
        library.skills = {
            skill("mail", "mail sorter", {}, "Sorts your Mail"),
            skill("pdf", "PDF tools", Reach{true, {}, {"scout"}, true, {}}, "", true),
            skill("zed", "Zed notes", inProjects({"p-zed"})),
            skill("alpha", "alpha", inProjects({"p-alpha"})),
            skill("raw", "raw ids", inProjects({"p-raw"})),
            skill("two", "two places", inProjects({"p-alpha", "p-beta"})),
            skill("three", "three places", inProjects({"p-alpha", "p-beta", "p-zed"})),
            skill("nowhere", "Nowhere", inProjects({})),
            skill("Apple", "apple", {}, "", true),
        };
        // Quill has "notes" twice, first without a description, and Ivy has it with another one,
        // which gives the merging something to choose from.
        library.bots = {
            BotShelf{"quill", "Quill", {"mail", "zed"}, {}, {{"notes", "", "mac"}, {"notes", "again", "mac"}}, true},
            BotShelf{"ivy", "Ivy", {"mail"}, {}, {{"notes", "Keeps notes", "pc"}, {"zz-top", "", "pc"}}, true},
        };
        // Ivy stands before Quill, against the order of the shelves, and "nobody" has no shelf;
        // the words made from this list show what becomes of both.
        library.skills[0].ownCopy = {"ivy", "quill", "nobody"};
    }
};

TEST_F(BotSkillsTest, WhoMayUseASkill) {
    const HomeSkill& pdf = library.skills[1];
    EXPECT_FALSE(rules.mayUse(pdf, "quill")) << "a shelf without it, though every bot is in reach";
    EXPECT_TRUE(rules.mayUse(pdf, "codex")) << "no shelf: the reach decides";
    EXPECT_FALSE(rules.mayUse(pdf, "scout")) << "left out of the reach";
    EXPECT_EQ(rules.usedBy(library.skills[0]), (std::vector<std::string>{"Quill", "Ivy"}));
    // Two skills from the shelf and one of its own, as the two "notes" count once: 2 + 1 = 3. A
    // bot without a shelf counts 0, even though the reach alone would let it use some.
    EXPECT_EQ(rules.count("quill"), 3u);
    EXPECT_EQ(rules.count("nobody"), 0u);
}

TEST_F(BotSkillsTest, GroupsWithTheCurrentProjectFirst) {
    auto groups = rules.groups("", std::nullopt, projectNames, "p-zed");
    // The current project comes right after everywhere and the others follow by title. Beta has no
    // group, because its skills are in other projects too and go under several.
    EXPECT_EQ(ids(groups), (std::vector<std::string>{
                               "everywhere=Everywhere", "project:p-zed=This project: zed works",
                               "project:p-alpha=Project: Alpha", "project:p-raw=Project: p-raw",
                               "several=Several projects", "none=Not in any project"}));
    EXPECT_EQ(names(groups[0]), (std::vector<std::string>{"apple", "mail sorter", "PDF tools"}));
    EXPECT_EQ(names(groups[4]), (std::vector<std::string>{"three places", "two places"}));

    auto noCurrent = rules.groups("", std::nullopt, projectNames, std::nullopt);
    EXPECT_EQ(noCurrent[1].id, "project:p-alpha");
    // Without a current project zed falls to its place by title, after Alpha and p-raw, and loses
    // the words "This project".
    EXPECT_EQ(noCurrent[3].title, "Project: zed works");
}

TEST_F(BotSkillsTest, SearchAndKinds) {
    struct Case {
        std::string search;
        std::optional<std::string> bot;
        std::vector<std::string> found;
    };
    // A search is trimmed and ignores case. It also looks at the names of the bots, so " IVY\t"
    // finds what Ivy uses. A search and a bot both have to match: Ivy's shelf holds only mail, so
    // "ZED" finds nothing there.
    const Case cases[] = {
        {"  ", std::nullopt, {"apple", "mail sorter", "PDF tools", "alpha", "raw ids", "Zed notes", "three places",
                               "two places", "Nowhere"}},
        {"Mail", std::nullopt, {"mail sorter"}},
        {" IVY\t", std::nullopt, {"mail sorter"}},
        {"", "quill", {"mail sorter", "Zed notes"}},
        {"ZED", "ivy", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const auto& g : rules.groups(c.search, c.bot, projectNames, std::nullopt))
            for (const auto& n : names(g)) found.push_back(n);
        EXPECT_EQ(found, c.found) << c.search;
    }
    EXPECT_EQ(ids(rules.groups(SkillKind::everywhere, "", std::nullopt, projectNames, std::nullopt)),
              std::vector<std::string>{"everywhere=Everywhere"});
    // Three single projects, several and none: all the groups but everywhere.
    EXPECT_EQ(rules.groups(SkillKind::project, "", std::nullopt, projectNames, std::nullopt).size(), 5u);
    auto builtIn = rules.groups(SkillKind::builtIn, "", std::nullopt, projectNames, std::nullopt);
    ASSERT_EQ(builtIn.size(), 1u);
    EXPECT_EQ(builtIn[0].id, "built-in");
    EXPECT_EQ(names(builtIn[0]), (std::vector<std::string>{"apple", "PDF tools"}));
    EXPECT_TRUE(rules.groups(SkillKind::builtIn, "zed", std::nullopt, projectNames, std::nullopt).empty());
    // A bot's own skills aren't in the library, so this kind has no groups while its count is 2,
    // the merged rows. The count for all adds both: 9 in the library + 2 = 11.
    EXPECT_TRUE(rules.groups(SkillKind::own, "", std::nullopt, projectNames, std::nullopt).empty());
    EXPECT_EQ(rules.count(SkillKind::own, "", std::nullopt, projectNames, std::nullopt), 2u);
    EXPECT_EQ(rules.count(SkillKind::all, "", std::nullopt, projectNames, std::nullopt), 11u);
    EXPECT_EQ(rules.count(SkillKind::builtIn, "", std::nullopt, projectNames, std::nullopt), 2u);
    EXPECT_EQ(title(SkillKind::own), "A bot's own");
    EXPECT_EQ(skillKind("builtIn"), SkillKind::builtIn);
    EXPECT_EQ(skillKind("BuiltIn"), std::nullopt);
}

// A bot's first shelf tells what it may use, also when a search finds skills by a later shelf's name.
TEST_F(BotSkillsTest, TheFirstShelfOfABotCounts) {
    library.bots.push_back(BotShelf{"quill", "Second quill", {"pdf"}, {}, {}, true});
    std::vector<std::string> found;
    for (const auto& g : rules.groups("second", std::nullopt, projectNames, std::nullopt))
        for (const auto& n : names(g)) found.push_back(n);
    // The search matches the later shelf's name, but what that bot may use is asked by its id,
    // which leads to the first shelf. So mail and zed are found, and pdf, which only the second
    // shelf holds, isn't.
    EXPECT_EQ(found, (std::vector<std::string>{"mail sorter", "Zed notes"}));
    // Both shelves have the id quill, so both names are listed, though zed is only on the first.
    EXPECT_EQ(rules.usedBy(library.skills[2]), (std::vector<std::string>{"Quill", "Second quill"}));
    std::vector<std::string> quills;
    for (const auto& g : rules.groups("", "quill", projectNames, std::nullopt))
        for (const auto& n : names(g)) quills.push_back(n);
    EXPECT_EQ(quills, (std::vector<std::string>{"mail sorter", "Zed notes"}));
}

TEST_F(BotSkillsTest, OwnRowsMergeByName) {
    auto rows = rules.ownRows("", std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "notes");
    EXPECT_EQ(rows[0].description, "again") << "the first that isn't empty";
    // Quill is named once in spite of its two entries.
    EXPECT_EQ(rows[0].bots, (std::vector<std::string>{"Quill", "Ivy"}));
    EXPECT_EQ(rows[0].title(), "Notes");
    EXPECT_EQ(rows[1].title(), "Zz Top");
    // A name made of digits alone gives no usable title.
    EXPECT_EQ((OwnSkillRow{"12345", "", {}}.title()), "Unnamed skill");
    EXPECT_EQ(rules.ownRows("AGAIN", std::nullopt).size(), 1u);
    EXPECT_TRUE(rules.ownRows("keeps", std::nullopt).empty()) << "the merged row kept the first description";
    // The filter by bot comes before the merging, so only Ivy's description is there to choose.
    EXPECT_EQ(rules.ownRows("", "ivy")[0].description, "Keeps notes");
    EXPECT_EQ(rules.ownRows("quill", std::nullopt).size(), 1u) << "found by a bot's name";
}

TEST_F(BotSkillsTest, Words) {
    // The names follow the order of the shelves, not of ownCopy, and an id without a shelf is left
    // out.
    EXPECT_EQ(rules.ownCopyWords(library.skills[0]), "Quill and Ivy use their own copy");
    library.skills[0].ownCopy = {"ivy"};
    EXPECT_EQ(rules.ownCopyWords(library.skills[0]), "Ivy uses its own copy");
    library.bots.push_back(BotShelf{"cy", "Cy", {}, {}, {}, true});
    library.skills[0].ownCopy = {"ivy", "cy", "quill"};
    EXPECT_EQ(rules.ownCopyWords(library.skills[0]), "Quill, Ivy, and Cy use their own copy");
    EXPECT_EQ(rules.ownCopyWords(library.skills[1]), std::nullopt);

    struct Case {
        size_t at;
        std::string scope;
    };
    // One project gives its name, or its id when it has none; more than one gives only their
    // number.
    const Case cases[] = {{0, "Everywhere"}, {2, "zed works"}, {4, "p-raw"}, {6, "3 projects"}, {7, "No project"}};
    for (const auto& c : cases) EXPECT_EQ(rules.scope(library.skills[c.at], projectNames), c.scope);
}

TEST_F(BotSkillsTest, ALongLibraryPrefersAList) {
    // Fills up with default skills from 9 to 24, the largest size that still does without a list.
    library.skills.resize(24);
    EXPECT_FALSE(rules.prefersList());
    library.skills.resize(25);
    EXPECT_TRUE(rules.prefersList());
}

TEST(EffortWords, KnownAndOtherValues) {
    struct Case {
        std::string value;
        std::optional<std::string> name;
        std::string plain;
        std::string shortWords;
    };
    // A known value has fixed words, whatever its case, and the hub's name for it is ignored, as
    // with "Skip". An unknown value uses the name if there is one that isn't empty, else the
    // value, with a capital first letter. The word "effort" is added only when it isn't there
    // already, so "Big Effort mode" stays as it is. Only medium has a shorter form that differs in
    // more than the maximum's words.
    const Case cases[] = {
        {"HIGH", std::nullopt, "Thinks hard", "Thinks hard"},
        {"none", "Skip", "Doesn't think extra", "Doesn't think extra"},
        {"low", std::nullopt, "Thinks a little", "Thinks a little"},
        {"Medium", std::nullopt, "Thinks a medium amount", "Thinks some"},
        {"xhigh", std::nullopt, "Thinks very hard", "Thinks very hard"},
        {"ultra", std::nullopt, "Thinks as hard as it can", "Thinks to the max"},
        {"turbo", std::nullopt, "Turbo effort", "Turbo effort"},
        {"turbo", "", "Turbo effort", "Turbo effort"},
        {"turbo", "Big Effort mode", "Big Effort mode", "Big Effort mode"},
        {"turbo", "thinking hard", "Thinking hard effort", "Thinking hard effort"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EffortWords::plain(c.value, c.name), c.plain) << c.value;
        EXPECT_EQ(EffortWords::shortWords(c.value, c.name), c.shortWords) << c.value;
    }
}

}  // namespace
}  // namespace velto::kit
