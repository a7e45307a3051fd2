/*
 * Checks how raw import text such as commands, URLs, paths and package names becomes a readable
 * title. plainName finds the words or reports that there are none, and clean builds on the same
 * rules with a given title, a hint and an "Unnamed" fallback, so it yields a title even where
 * plainName has nothing. The kind of import matters throughout, since one raw text can give
 * different names as a tool, skill, app or rule. Further tests cover the wording of places on disk
 * and the lookup of kinds.
 */
#include "VeltoKit/library/ImportNames.h"

#include <gtest/gtest.h>

#include "VeltoKit/library/HomeSkills.h"

namespace velto::kit {
namespace {

std::string rep(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ImportNames, PlainName) {
    struct Case {
        std::string raw;
        ImportKind kind;
        // An empty optional means no usable word was found; it is never expected as an empty
        // string.
        std::optional<std::string> name;
    };
    // Rows sharing a raw text show what the kind changes. From "npx -y @some-scope/server-github"
    // the command, flag and scope go, then a tool also loses "server" while a skill keeps it.
    // Likewise "weather-kit.dev" drops its ending as a skill but keeps "Dev" as an app. In a run
    // of capitals the last one starts the next word if a small letter follows, so "myHTTPServer"
    // splits into my, HTTP and Server. For "mcp-mcp-server-notion-v2-mcp" as a tool, the leading
    // server words and the final mcp go, and v2 then stays, though "web-search-v2" loses its
    // version.
    const Case cases[] = {
        {"npx -y @some-scope/server-github", ImportKind::tool, "GitHub"},
        {"npx -y @some-scope/server-github", ImportKind::skill, "Server GitHub"},
        {"https://mcp.task-list.app/v1/sse", ImportKind::tool, "Task List"},
        {"weather-kit.dev", ImportKind::skill, "Weather Kit"},
        {"weather-kit.dev", ImportKind::app, "Weather Kit Dev"},
        {"api.weather-kit.io", ImportKind::skill, "Weather Kit"},
        // Generic labels before the site's word go, however many; one that is the word stays.
        {"https://www.api.docs.app.weather-kit.io/x", ImportKind::tool, "Weather Kit"},
        {"https://www.mail.app/x", ImportKind::tool, "Mail"},
        {"~/.claude/skills/pdf-tools/SKILL.md", ImportKind::skill, "PDF Tools"},
        {"web-search-v2", ImportKind::skill, "Web Search"},
        {"the-art-of-war", ImportKind::skill, "The Art of War"},
        {"v2", ImportKind::skill, "V2"},
        {"notion-mcp-server", ImportKind::tool, "Notion"},
        {"mcp-server", ImportKind::tool, "Server"},
        {"server-filesystem@1.2.3", ImportKind::tool, "Filesystem"},
        {"@scope/pkg", ImportKind::skill, "Pkg"},
        {"/Applications/Visual Studio Code.app", ImportKind::app, "Visual Studio Code"},
        {"TablePlus", ImportKind::app, "TablePlus"},
        {"my_cool.app", ImportKind::app, "My Cool"},
        {"deadbeef1234", ImportKind::skill, std::nullopt},
        {"12345", ImportKind::skill, std::nullopt},
        {"  \n", ImportKind::skill, std::nullopt},
        {"", ImportKind::skill, std::nullopt},
        {"CLAUDE.md", ImportKind::rule, "Claude"},
        {"notes.md.bak", ImportKind::skill, "Notes"},
        {".env", ImportKind::skill, "Env"},
        {"com.acme.super-tool", ImportKind::skill, "Super Tool"},
        {"myHTTPServer", ImportKind::skill, "My HTTP Server"},
        {"vscode-youtube-apis", ImportKind::skill, "VS Code YouTube APIs"},
        {"://", ImportKind::skill, std::nullopt},
        {"apps/ .", ImportKind::app, std::nullopt},
        {"uvx mcp-server-time --local-timezone x", ImportKind::tool, "Time"},
        // Capitals of more than one byte start words as A to Z do; a repaired byte is no small letter.
        {"caf\u00E9\u00C9clair", ImportKind::skill, "Caf\u00E9 \u00C9clair"},
        {"\u00C9TATUnis", ImportKind::skill, "\u00C9tat Unis"},
        {"ABC\u00C9", ImportKind::skill, "Abc\u00E9"},
        {"my\xFFName", ImportKind::skill, "My\uFFFDname"},
        {"postgresql-with-sqlite", ImportKind::skill, "PostgreSQL with SQLite"},
        // Server words and versions come off the ends one at a time, and the last word always stays.
        {"mcp-mcp-server-notion-v2-mcp", ImportKind::tool, "Notion V2"},
        {"mcp-mcp-server-notion-v2-mcp", ImportKind::skill, "Server Notion V2"},
        {"servers-mcp", ImportKind::tool, "MCP"},
        {"v1-v2", ImportKind::skill, "V1"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportNames::plainName(c.raw, c.kind), c.name) << c.raw;
}

TEST(ImportNames, TitlesAndFiles) {
    // For a rule, clean knows the well-known file names and gives "Claude rules", where plainName
    // gives just "Claude" for the same input.
    EXPECT_EQ(ImportNames::clean("CLAUDE.md", ImportKind::rule), "Claude rules");
    EXPECT_EQ(ImportNames::clean("AGENTS.md", ImportKind::rule), "Agent rules");
    // The last argument is a hint, used here because the raw text itself gives no name.
    EXPECT_EQ(ImportNames::clean("deadbeef1234", ImportKind::skill, std::nullopt, "pdf-helper"), "PDF Helper");
    // With neither name, title nor hint, the result is "Unnamed" followed by the singular word for
    // the kind.
    EXPECT_EQ(ImportNames::clean("12345", ImportKind::rule), "Unnamed rules file");
    // A usable title wins over the raw text, after its outer spaces are trimmed and inner runs
    // reduced to one.
    EXPECT_EQ(ImportNames::clean("x", ImportKind::skill, "  My   Title "), "My Title");
    // Only the last part of the path counts, and a file name without a fixed title gives nothing,
    // leaving the caller to derive one.
    EXPECT_EQ(ImportNames::fileTitle("/home/a/.codex/MEMORY.md"), "Memory notes");
    EXPECT_EQ(ImportNames::fileTitle("notes.md"), std::nullopt);

    struct Case {
        std::string title;
        std::optional<std::string> usable;
    };
    // The limit is 60 visible characters, not bytes: sixty accented letters take 180 bytes in
    // UTF-8 and pass, and one more is refused. A slash or a leading tilde marks a path and rules
    // the title out. In the "\xE2/x" row the first byte announces a three-byte character that
    // never comes, and the slash behind it must still be noticed. Markdown signs, dashes and
    // colons around the words are stripped.
    const Case cases[] = {
        {"  PDF  Tools ", "PDF Tools"},
        {"## Notes", "Notes"},
        {"web-search", "Web Search"},
        {"a/b", std::nullopt},
        {"\xE2/x", std::nullopt},
        {"~home", std::nullopt},
        {std::string(61, 'A'), std::nullopt},
        {std::string(60, 'A'), std::string(60, 'A')},
        {rep("E\u0301", 61), std::nullopt},
        {rep("E\u0301", 60), rep("E\u0301", 60)},
        {"\u2014 *Done*: \u2013", "Done"},
        {"12345", std::nullopt},
        {"Line\none", "Line one"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportNames::usableTitle(c.title, ImportKind::skill), c.usable) << c.title;
}

TEST(ImportNames, DetailsAndPlaces) {
    // Without a place only the name on disk is given; with one, the place comes first and a middle
    // dot joins the two.
    EXPECT_EQ(ImportNames::details("pdf", std::nullopt), "Name on disk: pdf");
    // The folder is recognised despite its capital C, and the path is shown as it was given, not
    // in lower case.
    EXPECT_EQ(ImportNames::details("pdf", "~/.Claude/skills/pdf"),
              "Found in Claude's setup (~/.Claude/skills/pdf) \u00b7 Name on disk: pdf");
    EXPECT_EQ(ImportNames::placeWords("/x/Velto/Bots/a"), "Velto's own folder for a provider (/x/Velto/Bots/a)");
    EXPECT_EQ(ImportNames::placeWords("~/.agents/a"), "the shared agents folder's setup (~/.agents/a)");
    // A path that matches no known folder comes back unchanged, without brackets or added words.
    EXPECT_EQ(ImportNames::placeWords("/tmp/a"), "/tmp/a");
}

// The edge list of the naming rules, as an entry's title comes out of them.
TEST(ImportNames, EdgeListThroughClean) {
    struct Case {
        std::string raw;
        ImportKind kind;
        std::optional<std::string> hint;
        std::string title;
    };
    // An empty pair of braces makes the hint an empty optional, not an empty string. Only the
    // "12345" row has a hint, and it replaces the "Unnamed skill" that "deadbeef1234" gets without
    // one. The two CLAUDE.md rows differ only in kind: the word "rules" is added for a rule alone.
    const Case cases[] = {
        {"npx -y @some-scope/server-github", ImportKind::tool, {}, "GitHub"},
        {"npx -y @some-scope/server-github", ImportKind::skill, {}, "Server GitHub"},
        {"https://mcp.task-list.app/sse", ImportKind::tool, {}, "Task List"},
        {"weather-kit.dev", ImportKind::skill, {}, "Weather Kit"},
        {"~/.claude/skills/pdf-tools/SKILL.md", ImportKind::skill, {}, "PDF Tools"},
        {"web-search-v2", ImportKind::skill, {}, "Web Search"},
        {"the-art-of-war", ImportKind::skill, {}, "The Art of War"},
        {"v2", ImportKind::skill, {}, "V2"},
        {"notion-mcp-server", ImportKind::tool, {}, "Notion"},
        {"mcp-server", ImportKind::tool, {}, "Server"},
        {"server-filesystem@0.6.2", ImportKind::tool, {}, "Filesystem"},
        {"/Applications/Visual Studio Code.app", ImportKind::app, {}, "Visual Studio Code"},
        {"TablePlus", ImportKind::app, {}, "TablePlus"},
        {"my_cool.app", ImportKind::app, {}, "My Cool"},
        {"deadbeef1234", ImportKind::skill, {}, "Unnamed skill"},
        {"12345", ImportKind::skill, "pdf-helper", "PDF Helper"},
        {"  ", ImportKind::tool, {}, "Unnamed tool"},
        {"CLAUDE.md", ImportKind::rule, {}, "Claude rules"},
        {"CLAUDE.md", ImportKind::skill, {}, "Claude"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportNames::clean(c.raw, c.kind, std::nullopt, c.hint), c.title) << c.raw;
}

TEST(ImportKind, Words) {
    EXPECT_EQ(importKindFromHub("connector"), ImportKind::tool);
    EXPECT_EQ(importKindFromHub("mcp"), ImportKind::tool);
    // The two lookups treat an unmatched word differently: the hub's "Rule" becomes a skill, while
    // importKind below is strict about case and returns nothing for it.
    EXPECT_EQ(importKindFromHub("Rule"), ImportKind::skill);
    EXPECT_EQ(importKindFromHub("app"), ImportKind::app);
    EXPECT_EQ(importKind("rule"), ImportKind::rule);
    EXPECT_EQ(importKind("Rule"), std::nullopt);
    EXPECT_EQ(plural(ImportKind::tool), "Connected tools");
    // This is the wording that appears in "Unnamed rules file", so changing it changes that
    // fallback title too.
    EXPECT_EQ(singular(ImportKind::rule), "rules file");
}

TEST(HomeSkill, Titles) {
    // Only the name is set, which shows that the title is worked out from the name and needs no
    // id.
    HomeSkill s;
    s.name = "pdf-tools";
    EXPECT_EQ(s.title(), "PDF Tools");
    OwnSkill own{"deadbeef99", "", "mac"};
    EXPECT_EQ(own.title(), "Unnamed skill");
    // The id keeps the raw name even where the title falls back to "Unnamed skill", so unnamed
    // skills on one computer can still be told apart.
    EXPECT_EQ(own.id(), "mac/deadbeef99");
}

}  // namespace
}  // namespace velto::kit
