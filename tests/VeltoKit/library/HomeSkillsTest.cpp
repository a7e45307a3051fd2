/*
 * Checks how a library of skills is read from JSON, written back and queried. The reading tests
 * feed small JSON texts through json::decode and show which faults reject a value, which cost one
 * list entry and which fall back to a default. The query tests share the Library fixture and look
 * at the same skills with and without bot shelves, because a shelf changes who is given a skill.
 * Expected lists are compared in order, so they pin sorting as well as content.
 */
#include "VeltoKit/library/HomeSkills.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {
namespace {

namespace json = platform::json;

// A failed decode is recorded as a test failure but does not stop the test: the caller gets a
// default HomeSkill, so later checks still run instead of dereferencing a result that holds no
// value.
HomeSkill readSkill(const std::string& text) {
    auto s = json::decode<HomeSkill>(text);
    EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error().message());
    return s ? *s : HomeSkill{};
}

std::vector<std::string> names(const std::vector<HomeSkill>& skills) {
    std::vector<std::string> out;
    for (const auto& s : skills) out.push_back(s.name);
    return out;
}

TEST(HomeSkill, OnlyANameReadsWithEveryDefault) {
    const HomeSkill s = readSkill(R"({"name":"pdf-tools"})");
    // The braces fill the fields by position, id first and then name, so this shows the id falling
    // back to the name and the version starting at 1. A field added to HomeSkill in the middle
    // shifts every value after it.
    EXPECT_EQ(s, (HomeSkill{"pdf-tools", "pdf-tools", "", false, 1, {}, Reach{}, {}, "", "", {}}));
    EXPECT_EQ(s.title(), "PDF Tools");
    EXPECT_FALSE(json::decode<HomeSkill>(R"({"id":"x"})")) << "the name is required";
    // Absent and wrongly typed differ: without a description the skill reads with "", while the
    // number 5 there rejects the whole skill.
    EXPECT_FALSE(json::decode<HomeSkill>(R"({"name":"x","description":5})")) << "a default field of the wrong type";
}

TEST(HomeSkill, SourceRuleAndBuiltIn) {
    struct Case {
        const char* source;
        std::string read;
    };
    // Each source is raw JSON spliced into a larger text, so a string carries its own quotes. An
    // object yields its kind, yet the row with a number beside the kind yields "", as do an object
    // without a kind, a bare number and null.
    const Case cases[] = {
        {R"("github")", "github"},
        {R"({"kind":"github","url":"https://example.com/x"})", "github"},
        {R"({"kind":"github","stars":5})", ""},
        {R"({"url":"u"})", ""},
        {"5", ""},
        {"null", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readSkill(std::string(R"({"name":"n","source":)") + c.source + "}").source, c.read) << c.source;
        auto v = json::decode<SkillVersion>(std::string(R"({"version":2,"source":)") + c.source + "}");
        // This has to be an ASSERT, since the next line dereferences v.
        ASSERT_TRUE(v);
        EXPECT_EQ(v->source, c.read) << c.source;
    }
    // The flag follows from the source only when the JSON has no builtIn of its own; an explicit
    // false wins over "built-in".
    EXPECT_TRUE(readSkill(R"({"name":"n","source":"built-in"})").builtIn);
    EXPECT_FALSE(readSkill(R"({"name":"n","source":"built-in","builtIn":false})").builtIn);
    const HomeSkill fromObject = readSkill(R"({"name":"n","source":{"kind":"built-in"}})");
    EXPECT_TRUE(fromObject.builtIn);
    EXPECT_EQ(json::text(fromObject.toJson()["source"]), R"("built-in")") << "written back as plain text";
}

TEST(HomeSkill, ListsReadLeniently) {
    // Two kinds of leniency meet here. A list of strings is all or nothing, so the 3 empties
    // ownCopy and "codex" goes with it, while versions are read one by one and only the bad entry
    // is lost.
    const HomeSkill s = readSkill(R"({"name":"n","files":"one","ownCopy":["codex",3],
        "versions":[{"version":1,"at":"2026-01-02T03:04:05Z"},{"note":"no version"},{"version":3,"at":"soon","bytes":9}]})");
    EXPECT_TRUE(s.files.empty());
    EXPECT_TRUE(s.ownCopy.empty()) << "a list with a number is unreadable as a whole";
    // The entry without a version number is dropped, so index 1 below is the third entry of the
    // text, version 3.
    ASSERT_EQ(s.versions.size(), 2u);
    EXPECT_EQ(s.versions[0].version, 1);
    EXPECT_TRUE(s.versions[0].at);
    EXPECT_EQ(s.versions[1].version, 3);
    EXPECT_FALSE(s.versions[1].at) << "an unreadable time is none";
    EXPECT_EQ(s.versions[1].bytes, 9);
}

TEST(HomeSkills, OneBadSkillCostsOnlyItself) {
    auto lib = json::decode<HomeSkills>(
        R"({"skills":[{"name":"a"},{"name":"b","reach":5},{"name":"c","reach":{"bots":["claude"]}}],
            "bots":[{"id":"codex"},{"name":"no id"}]})");
    ASSERT_TRUE(lib);
    // The 5 in place of a reach object makes "b" unreadable, and it is left out while its
    // neighbours keep their order.
    EXPECT_EQ(names(lib->skills), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(lib->bots.size(), 1u);
    // A shelf with only an id gets its name from that id, "codex" becoming "Codex", and its last
    // field defaults to true.
    EXPECT_EQ(lib->bots[0], (BotShelf{"codex", "Codex", {}, {}, {}, true}));
    auto empty = json::decode<HomeSkills>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, HomeSkills{});
}

TEST(HomeSkills, WrittenReadsBackEqual) {
    auto lib = json::decode<HomeSkills>(
        R"({"skills":[{"id":"s1","name":"a","description":"d","builtIn":true,"version":3,
             "versions":[{"version":2,"at":"2026-01-02T03:04:05.000Z","note":"n","by":"me","hash":"h","bytes":12,"source":"url"}],
             "reach":{"bots":["claude"],"projects":"all","botsOff":[]},"files":["x.md"],"hash":"h","source":"github","ownCopy":["codex"]}],
            "bots":[{"id":"claude","name":"Claude","fromVelto":["s1"],"alsoInApp":["q"],
                     "own":[{"name":"mine","description":"d","computer":"studio"}],"canAddToApp":false}]})");
    ASSERT_TRUE(lib);
    auto back = json::decode<HomeSkills>(json::text(lib->toJson()));
    ASSERT_TRUE(back);
    // Two decoded values are compared, not two texts, so the written JSON may differ from the
    // input in layout.
    EXPECT_EQ(*back, *lib);
    // An own skill has no id in the JSON; it is built as computer, slash, name.
    EXPECT_EQ(lib->bots[0].own[0].id(), "studio/mine");
}

TEST(SkillBody, SkillFileIsTheBody) {
    auto body = json::decode<SkillBody>(R"({"fileList":[{"path":"SKILL.md","text":"x"},{"path":"run.sh","data":"AA=="},{"text":"no path"}]})");
    ASSERT_TRUE(body);
    // The SKILL.md entry is kept out of files, and body stays empty because the JSON has no body
    // key of its own. The entry without a path is dropped.
    EXPECT_EQ(body->body, "");
    EXPECT_EQ(body->files, (std::vector<SkillBody::File>{{"run.sh", std::nullopt, "AA=="}}));
    EXPECT_EQ(json::text(body->toJson()), R"({"body":"","fileList":[{"path":"run.sh","data":"AA=="}]})");
}

// GoogleTest builds a new fixture for each test, so shelves set in one test are not seen by
// another. The names "alpha" and "Alpha" differ only in case to exercise sorting ties, and the
// line break inside a description serves the search rows.
struct Library : ::testing::Test {
    HomeSkill skill(std::string id, std::string name, std::string description, bool builtIn, Reach reach = {}) {
        return HomeSkill{std::move(id), std::move(name), std::move(description), builtIn, 1, {}, std::move(reach), {}, "", "", {}};
    }
    HomeSkills lib{{skill("w", "writer", "Writes letters", false), skill("b", "Browser", "reads the web", true),
                    skill("a", "alpha", "line\nbreak", false, Reach{false, {"claude"}, {}, true, {}}),
                    skill("a2", "Alpha", "second", false)},
                   {}};
};

TEST_F(Library, GivesOnEveryAndShelves) {
    // This reference is used again after lib.bots is replaced, which leaves lib.skills untouched.
    const HomeSkill& a = *lib.skill("a");
    EXPECT_TRUE(lib.gives(a, "claude")) << "without a shelf the reach tells";
    EXPECT_FALSE(lib.gives(a, "codex"));
    EXPECT_FALSE(lib.onEvery(*lib.skill("w"))) << "no shelves: never on every bot";
    EXPECT_EQ(lib.skill("nope"), nullptr);

    // The shelves contradict the reach on purpose: "a" reaches only claude but sits on the codex
    // shelf. The second codex shelf is empty, yet "w" still counts as on every bot and the name
    // stays "Codex", so the first shelf with an id decides.
    lib.bots = {BotShelf{"codex", "Codex", {"a", "w"}, {}, {}, true}, BotShelf{"claude", "Claude", {"w"}, {}, {}, true},
                BotShelf{"codex", "Second", {}, {}, {}, true}};
    EXPECT_TRUE(lib.gives(a, "codex")) << "a shelf overrules the reach";
    EXPECT_FALSE(lib.gives(a, "claude"));
    EXPECT_TRUE(lib.onEvery(*lib.skill("w")));
    EXPECT_EQ(lib.botNames(), (std::map<std::string, std::string>{{"claude", "Claude"}, {"codex", "Codex"}}));
    EXPECT_EQ(names(lib.column(lib.bots[0], "")), (std::vector<std::string>{"alpha", "writer"}));
    EXPECT_EQ(names(lib.top(HomeSkills::Filter::notEverywhere, "")), (std::vector<std::string>{"Browser", "alpha", "Alpha"}));
}

TEST_F(Library, SearchAndOrder) {
    struct Case {
        std::string search;
        HomeSkills::Filter filter;
        std::vector<std::string> found;
    };
    // The built-in Browser leads, then names sort without regard to case; "alpha" precedes "Alpha"
    // as in the library, where a byte comparison would put the capital first. Spaces and tabs
    // around a search are trimmed but a newline is kept: "line\n" matches inside "line\nbreak",
    // and "alpha\n" matches nothing. Without shelves no skill is on every bot, so notEverywhere
    // lists all four.
    const Case cases[] = {
        {"", HomeSkills::Filter::all, {"Browser", "alpha", "Alpha", "writer"}},
        {"  LETTERS \t", HomeSkills::Filter::all, {"writer"}},
        {"web", HomeSkills::Filter::all, {"Browser"}},
        {"line\n", HomeSkills::Filter::all, {"alpha"}},
        {"alpha\n", HomeSkills::Filter::all, {}},
        {"", HomeSkills::Filter::notEverywhere, {"Browser", "alpha", "Alpha", "writer"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(lib.top(c.filter, c.search)), c.found) << c.search;

    const BotShelf shelf{"claude", "Claude", {}, {},
                         {{"zeta", "reads mail", "studio"}, {"Beta", "", "attic"}, {"beta", "", "studio"}}, true};
    std::vector<std::string> own;
    for (const auto& s : lib.own(shelf, "")) own.push_back(s.id());
    // Names are ordered ignoring case, and the two betas, equal that way, are ordered by computer,
    // attic before studio.
    EXPECT_EQ(own, (std::vector<std::string>{"attic/Beta", "studio/beta", "studio/zeta"}));
    EXPECT_TRUE(lib.own(shelf, "mail").empty()) << "own skills are found by name only";
}

TEST(HomeSkills, FilterAndImportSourceWords) {
    // The filter is looked up by its displayed words, so the enumerator's own name "all" finds
    // nothing. Import sources go by their lower-case word, and case matters.
    EXPECT_EQ(homeSkillsFilter("Not on every bot"), HomeSkills::Filter::notEverywhere);
    EXPECT_EQ(homeSkillsFilter("all"), std::nullopt);
    EXPECT_EQ(skillImportSource("github"), SkillImportSource::github);
    EXPECT_EQ(skillImportSource("GitHub"), std::nullopt);
    EXPECT_EQ(title(SkillImportSource::zip), "From a zip file");
    EXPECT_EQ(prompt(SkillImportSource::github), "github.com/owner/repo, or a link into a folder");
}

}  // namespace
}  // namespace velto::kit
