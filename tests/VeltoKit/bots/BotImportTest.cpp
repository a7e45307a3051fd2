// Bringing a bot in: the preview and apply records, what the actions send, and found things as import
// entries and receipt lines.

#include "VeltoKit/bots/BotImport.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/bots/BotsTesting.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;
using State = ImportEntry::State;

// The detail and the preview have different texts, so a test can tell which of them a blurb was
// taken from.
BotImportItem item(std::string kind, std::string name, std::string state = "new") {
    BotImportItem i;
    i.kind = std::move(kind);
    i.name = std::move(name);
    i.state = std::move(state);
    i.detail = "the detail";
    i.preview = "the preview";
    return i;
}

TEST(BotImportRecords, LenientPreviewAndApplied) {
    // An empty object reads as the default record, whose state is "failed". A reply that says
    // nothing therefore never passes for a finished preview.
    const auto empty = mustRead<BotImportPreview>("{}");
    EXPECT_EQ(empty, BotImportPreview{});
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(empty.state, "failed");

    // Values of the wrong type fall back one by one and don't fail the record: the number for bot
    // gives "", the text for linked gives false. The first item is dropped because it has no name.
    // The second lacks a kind and has a null state, so it becomes a "skill" that is "new"; its
    // place comes from the key "where", the 3 among its warnings is left out and the 1 for
    // startsOff isn't taken as true.
    const auto p = mustRead<BotImportPreview>(R"({"state":"done","bot":7,"computer":null,"from":"x","linked":"yes",
        "items":[{"kind":"mcp"},{"name":"pdf","where":"~/.claude/skills/pdf","warnings":["w",3],"secrets":true,
        "startsOff":1,"state":null}]})");
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.bot, "");
    EXPECT_TRUE(p.from.empty());
    EXPECT_FALSE(p.linked);
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].name, "pdf");
    EXPECT_EQ(p.items[0].kind, "skill");
    EXPECT_EQ(p.items[0].state, "new");
    EXPECT_EQ(p.items[0].place, "~/.claude/skills/pdf");
    EXPECT_EQ(p.items[0].warnings, std::vector<std::string>{"w"});
    EXPECT_TRUE(p.items[0].secrets);
    EXPECT_FALSE(p.items[0].startsOff);

    // A copied entry needs its name and a skipped one its reason too, so one of two is left in
    // each list. A missing state reads as "unknown" here, not as "failed" as in the preview.
    const auto a = mustRead<BotImportApplied>(R"({"copied":[{"kind":"skill","name":"a"},{"kind":"skill"}],
        "skipped":[{"kind":"tool","name":"b"},{"kind":"tool","name":"c","why":"exists"}]})");
    EXPECT_EQ(a.state, "unknown");
    EXPECT_EQ(a.copied, (std::vector<BotImportApplied::Copied>{{"skill", "a"}}));
    EXPECT_EQ(a.skipped, (std::vector<BotImportApplied::Skipped>{{"tool", "c", "exists"}}));
    // Not an object: the decoder's error.
    EXPECT_FALSE(velto::test::read<BotImportPreview>("[]"));
    EXPECT_FALSE(velto::test::read<BotImportApplied>("\"done\""));
}

TEST(BotImportCalls, InputsTimeLimitsAndFreshClientIds) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    // One counter serves all the calls. It is passed with std::ref because a copy would start
    // again at id-1, and the expected inputs need id-1, id-2 and id-3 across two different
    // actions.
    bots_testing::CountedIds ids;
    hub.reply("bot.import.preview", R"({"state":"done"})");
    hub.reply("bot.import.apply", R"({"state":"done","copied":[{"kind":"skill","name":"pdf"}]})");
    // The reply has no key the action could know, and adding the tool still counts as done.
    hub.reply("tool.add", R"({"anything":[1,2]})");

    EXPECT_TRUE(velto::test::runOnLoop(loop, previewBotImport(hub, "claude", std::nullopt)));
    EXPECT_TRUE(velto::test::runOnLoop(loop, previewBotImport(hub, "codex", "Studio")));
    auto applied = velto::test::runOnLoop(
        loop, applyBotImport(hub, "claude", "Studio", {{"skill", "pdf"}, {"rule", "CLAUDE.md"}}, true, std::ref(ids)));
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->copied.size(), 1u);
    EXPECT_TRUE(velto::test::runOnLoop(loop, applyBotImport(hub, "claude", std::nullopt, {}, false, std::ref(ids))));
    EXPECT_TRUE(velto::test::runOnLoop(loop, addToolToLibrary(hub, "github", "claude", std::nullopt, std::ref(ids))));

    struct Sent {
        const char* name;
        const char* input;
        std::optional<platform::Duration> timeout;
    };
    // The rows stand in the order of the calls above. A computer that isn't given leaves its key
    // out, while an empty item list and a false includeSecrets are still sent. The last row has no
    // limit because adding a tool passes none of its own.
    const Sent expected[] = {
        {"bot.import.preview", R"({"bot":"claude"})", platform::Duration(60)},
        {"bot.import.preview", R"({"bot":"codex","computer":"Studio"})", platform::Duration(60)},
        {"bot.import.apply",
         R"({"bot":"claude","computer":"Studio","items":[{"kind":"skill","name":"pdf"},{"kind":"rule","name":"CLAUDE.md"}],"includeSecrets":true,"clientId":"id-1"})",
         platform::Duration(120)},
        {"bot.import.apply", R"({"bot":"claude","items":[],"includeSecrets":false,"clientId":"id-2"})",
         platform::Duration(120)},
        {"tool.add", R"({"server":"github","bot":"claude","clientId":"id-3"})", std::nullopt},
    };
    ASSERT_EQ(hub.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(hub.calls[i].name, expected[i].name);
        EXPECT_EQ(hub.calls[i].input.dump(), expected[i].input);
        EXPECT_EQ(hub.calls[i].timeout, expected[i].timeout) << i;
    }
    // Without an injected maker each call takes a random UUID of its own.
    EXPECT_TRUE(velto::test::runOnLoop(loop, applyBotImport(hub, "claude", std::nullopt, {}, false)));
    EXPECT_TRUE(velto::test::runOnLoop(loop, applyBotImport(hub, "claude", std::nullopt, {}, false)));
    // The table covers calls 0 to 4, so 5 and 6 are the two just made. A missing id would read as
    // "" and fail the length check; a UUID's text has 32 digits and 4 hyphens, 36 in all.
    const auto a = hub.calls[5].input.value("clientId", "");
    const auto b = hub.calls[6].input.value("clientId", "");
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
}

TEST(BotImportEntries, Keys) {
    struct Case {
        const char* name;
        const char* key;
    };
    // Case, spaces and punctuation don't count, so "My-Skill!" and "my skill" share a key, while
    // accents and letters of other scripts stay. An empty name still gets a key that isn't empty.
    const Case cases[] = {
        {"My-Skill!", "myskill"}, {"my skill", "myskill"}, {"Résumé", "résumé"},
        {"R\xC3\xA9sum\x65\xCC\x81", "résumé"},  // a decomposed é keeps its accent
        {"", "unnamedskill"},     {"日本語-ツール", "日本語ツール"}, {"v2-api", "v2api"},
    };
    for (const auto& c : cases) EXPECT_EQ(importKey(c.name), c.key) << c.name;
}

TEST(BotImportEntries, StatesBlurbsAndNames) {
    struct Case {
        const char* label;
        BotImportItem item;
        bool linked;
        std::set<std::string> inLibrary;
        State state;
        std::string blurb;
    };
    // This one can be found in the library in two ways: the title gives "paperhelper", and the
    // name "pdf-tools-v2" gives "pdftools" once the version at its end is left off.
    BotImportItem titled = item("skill", "pdf-tools-v2");
    titled.title = "Paper Helper";
    // The hint picks the words for a tool: this command gives "Runs", the bare site name below
    // gives "Connects to", and an empty hint counts as none.
    BotImportItem withHint = item("mcp", "github");
    withHint.hint = "npx -y @scope/server-github";
    BotImportItem site = item("tool", "weather");
    site.hint = "api.weather.io";
    BotImportItem emptyHint = item("connector", "notes");
    emptyHint.hint = "";
    const std::string rename =
        "Its name on disk has a dot or a space in it, so Velto can't bring it in yet. Rename it and look again.";
    // The rows show which rule wins. A name unfit for disk blocks a new or secret item, but one
    // that differs keeps its state, dot and all. A library match or the hub's "same" gives here.
    // Rules go their own way: the dot in CLAUDE.md doesn't block, a library with "claude" in it
    // doesn't make the rule here, and a linked setup makes it here even when the hub says it
    // differs.
    const Case cases[] = {
        {"a plain skill", item("skill", "pdf"), false, {}, State::new_, "the preview"},
        {"an odd kind word is a skill with the detail", item("widget", "pdf"), false, {}, State::new_, "the detail"},
        {"a dotted name", item("skill", "pdf.tools"), false, {}, State::blocked, rename},
        {"a name with a final line break", item("skill", "pdf\n"), false, {}, State::blocked, rename},
        {"a name too long", item("skill", std::string(101, 'a')), false, {}, State::blocked, rename},
        {"a dotted name that differs", item("skill", "pdf.tools", "differs"), false, {}, State::differs, "the preview"},
        {"a secret with a space", item("app", "My App", "secret"), false, {}, State::blocked, rename},
        {"blocked by the hub", item("skill", "x", "blocked"), false, {}, State::blocked, "the preview"},
        {"same is here", item("skill", "pdf", "same"), false, {}, State::here, "the preview"},
        {"in the library by its title", titled, false, {"paperhelper"}, State::here, "the preview"},
        {"in the library by its name", titled, false, {"pdftools"}, State::here, "the preview"},
        {"a tool run by a command", withHint, false, {}, State::new_, "Runs npx -y @scope/server-github."},
        {"a tool on a site", site, false, {}, State::new_, "Connects to api.weather.io."},
        {"a tool without a hint", emptyHint, false, {}, State::new_, "A connected tool."},
        {"a tool already here", item("tool", "github", "same"), false, {}, State::here, "the detail"},
        {"a linked rule", item("rule", "CLAUDE.md", "differs"), true, {"claude"}, State::here,
         "Scout reads this file where it is, so there is nothing to bring in."},
        {"a rule to add", item("rule", "CLAUDE.md", "secret"), false, {"claude"}, State::secret,
         "Added to Scout's own rules as a marked block."},
        {"a rule that differs", item("rule", "AGENTS.md", "differs"), false, {}, State::differs, "the detail"},
    };
    for (const auto& c : cases) {
        const ImportEntry e = importEntry(c.item, "Scout", c.linked, c.inLibrary);
        EXPECT_EQ(e.state, c.state) << c.label;
        EXPECT_EQ(e.blurb, c.blurb) << c.label;
        // The raw name stays exactly as found, even with a line break at its end.
        EXPECT_EQ(e.raw, c.item.name) << c.label;
    }
    // The item came as "mcp", yet its id starts with "tool": the id uses the kind it was sorted
    // into, not the hub's word.
    EXPECT_EQ(importEntry(withHint, "Scout", false, {}).id, "tool:github");
    EXPECT_EQ(importEntry(withHint, "Scout", false, {}).title, "GitHub");
    EXPECT_EQ(importEntry(titled, "Scout", false, {}).title, "Paper Helper");
    EXPECT_EQ(importEntry(item("rule", "CLAUDE.md"), "Scout", false, {}).title, "Claude rules");
}

TEST(BotImportEntries, NotesFoundAndReceiptLine) {
    BotImportItem i = item("skill", "pdf", "secret");
    i.warnings = {"Uses the network."};
    i.startsOff = true;
    i.secretWhy = "It reads an API key.";
    i.place = "~/.claude/skills/pdf";
    i.category = "Docs";
    const ImportEntry e = importEntry(i, "Scout", false, {});
    // The order is fixed: the item's own warnings, then the line about being switched off, then
    // the reason for the secret.
    EXPECT_EQ(e.notes, (std::vector<std::string>{"Uses the network.",
                                                 "It comes in switched off. Switch it on once it works from here.",
                                                 "It reads an API key."}));
    EXPECT_EQ(e.found, "~/.claude/skills/pdf");
    EXPECT_EQ(e.category, "Docs");
    EXPECT_EQ(e.preview, "the preview");
    EXPECT_EQ(e.details(), "Found in Claude's setup (~/.claude/skills/pdf) \u00b7 Name on disk: pdf");
    // A secret that became here leaves its reason out.
    EXPECT_EQ(importEntry(i, "Scout", false, {"pdf"}).notes.back(),
              "It comes in switched off. Switch it on once it works from here.");

    // The id, title and kind come from the entry; the result and the reason are the caller's.
    const auto line = receiptLine(e, ImportReceipt::Result::skipped, "Not now");
    EXPECT_EQ(line, (ImportReceipt::Line{"skill:pdf", "PDF", ImportKind::skill, ImportReceipt::Result::skipped, "Not now"}));
}

}  // namespace
}  // namespace velto::kit
