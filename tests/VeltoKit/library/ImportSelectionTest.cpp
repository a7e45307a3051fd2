/*
 * Checks which found entries an ImportSelection lists, which ones can be ticked and what its
 * labels say, then how an ImportReceipt words the outcome and how ImportNames copes with huge
 * input. The Found tests share one set of seven entries, and googletest builds it afresh for each
 * test, so changes don't leak between them. Inside a test the steps build on each other: filter,
 * search, ticks and yeses stay as the previous line left them, so moving a line changes what later
 * ones expect.
 */
#include "VeltoKit/library/ImportSelection.h"

#include <gtest/gtest.h>

#include "VeltoKit/library/ImportNames.h"
#include "VeltoKit/library/ImportReceipt.h"

namespace velto::kit {
namespace {

using State = ImportEntry::State;
using Texts = std::vector<std::string>;

// Only the raw name, kind, state and blurb vary here. No title is given, so the expected ones,
// such as "Zeta Notes" for "zeta-notes", are worked out from the raw name and kind.
ImportEntry entry(std::string raw, ImportKind kind, State state, std::string blurb = "") {
    return ImportEntry(std::move(raw), kind, std::nullopt, std::nullopt, std::move(blurb), std::nullopt, state, "",
                       std::nullopt, {});
}

Texts titles(const std::vector<ImportEntry>& rows) {
    Texts out;
    for (const auto& e : rows) out.push_back(e.title);
    return out;
}

// Holds at least one entry of each kind and state used here, out of title order so that sorting
// shows. Three are new_ and one is secret, which makes four pickable; the here, blocked and
// differs entries are not.
struct Found : ::testing::Test {
    ImportSelection selection{{entry("zeta-notes", ImportKind::skill, State::new_, "keeps minutes"),
                               entry("github", ImportKind::tool, State::secret, "repos and issues"),
                               entry("alpha", ImportKind::skill, State::here),
                               entry("CLAUDE.md", ImportKind::rule, State::new_),
                               entry("Beta", ImportKind::skill, State::blocked),
                               entry("TablePlus", ImportKind::app, State::differs),
                               entry("beta-two", ImportKind::skill, State::new_)},
                              true};
    // Indexes follow the order written above, not the shown order: at(1) is github, while the
    // first shown row is Alpha. Reordering the fixture breaks the numbers used in the tests.
    const ImportEntry& at(size_t i) const { return selection.entries.at(i); }
};

TEST_F(Found, ShownGroupsAndCounts) {
    EXPECT_EQ(titles(selection.shown()),
              (Texts{"Alpha", "Beta", "Beta Two", "Claude rules", "GitHub", "TablePlus", "Zeta Notes"}));
    struct Case {
        ImportFilter filter;
        const char* search;
        Texts shown;
    };
    // The new_ filter takes in secret entries, and here takes in differs. Search ignores case and
    // extra whitespace, and each word must match the same entry somewhere in its title, raw name
    // or blurb: "minutes" is found in zeta-notes' blurb, "claude.md" in a raw name whose title
    // reads "Claude rules". "repos minutes" finds nothing because its words belong to two
    // different entries.
    const Case cases[] = {
        {ImportFilter::new_, "", {"Beta Two", "Claude rules", "GitHub", "Zeta Notes"}},
        {ImportFilter::here, "", {"Alpha", "TablePlus"}},
        {ImportFilter::all, " MINUTES  zeta\n", {"Zeta Notes"}},
        {ImportFilter::all, "claude.md", {"Claude rules"}},
        {ImportFilter::all, "repos minutes", {}},
        {ImportFilter::new_, "beta", {"Beta Two"}},
    };
    for (const auto& c : cases) {
        selection.filter = c.filter;
        selection.search = c.search;
        EXPECT_EQ(titles(selection.shown()), c.shown) << c.search;
        EXPECT_EQ(selection.count(ImportFilter::new_), 4) << "counts ignore search and filter";
    }
    selection.filter = ImportFilter::all;
    selection.search = "";
    std::vector<std::pair<ImportKind, Texts>> groups;
    // Groups come in the order skill, tool, rule, app rather than by title, while the rows inside
    // each stay sorted by title.
    for (const auto& g : selection.groups()) groups.emplace_back(g.kind, titles(g.rows));
    EXPECT_EQ(groups, (std::vector<std::pair<ImportKind, Texts>>{
                          {ImportKind::skill, {"Alpha", "Beta", "Beta Two", "Zeta Notes"}},
                          {ImportKind::tool, {"GitHub"}},
                          {ImportKind::rule, {"Claude rules"}},
                          {ImportKind::app, {"TablePlus"}}}));
    EXPECT_EQ(selection.count(ImportFilter::here), 2);
    // The blocked entry belongs to neither of the other filters: 4 new plus 2 here plus 1 blocked
    // gives 7.
    EXPECT_EQ(selection.count(ImportFilter::all), 7);
    EXPECT_EQ(importFilter("new"), ImportFilter::new_);
    EXPECT_EQ(title(ImportFilter::new_), "New only");
}

// Ticks are kept as "kind:raw name" ids, apart from the yes an entry with a secret also needs
// before it counts on the button.
TEST_F(Found, TickingAndTheSecretsYes) {
    EXPECT_EQ(selection.picked, (std::set<std::string>{"skill:zeta-notes", "rule:CLAUDE.md", "skill:beta-two"}))
        << "new entries start ticked, the one with a password doesn't";
    // These are the here, blocked and differs entries; toggling them must change nothing.
    // selectShown then adds github to the three ticked at the start.
    for (size_t blocked : {2u, 4u, 5u}) selection.toggle(at(blocked));
    selection.selectShown();
    selection.toggleGroup(ImportKind::app);
    EXPECT_EQ(selection.pickedEntries().size(), 4u) << "here, differs and blocked never tick";
    EXPECT_EQ(selection.countLine(), "4 of 4 selected");
    EXPECT_EQ(titles(selection.waitingForYes()), (Texts{"GitHub"}));
    // Four are ticked but github still waits for its yes, so the button counts 4 - 1 = 3.
    EXPECT_EQ(selection.buttonTitle(), "Bring in 3");

    selection.say(true, at(1));
    EXPECT_EQ(selection.buttonTitle(), "Bring in 4");
    selection.say(false, at(1));
    EXPECT_TRUE(selection.isPicked(at(1))) << "no leaves it ticked and waiting";
    EXPECT_EQ(selection.waitingForYes().size(), 1u);
    // The yes has to be given again first, since the no above took it back; otherwise the two
    // toggles would have nothing to forget.
    selection.say(true, at(1));
    selection.toggle(at(1));
    selection.toggle(at(1));
    EXPECT_EQ(selection.waitingForYes().size(), 1u) << "unticking forgot the yes";

    EXPECT_EQ(selection.shownTick(), ImportSelection::Tick::all);
    // With each pickable shown row ticked, the toggle clears them all.
    selection.toggleShown();
    EXPECT_TRUE(selection.picked.empty());
    EXPECT_EQ(selection.shownTick(), ImportSelection::Tick::none);
    EXPECT_FALSE(selection.canBringIn());
    EXPECT_EQ(selection.buttonTitle(), "Bring in");
    // zeta-notes is now the only tick, and beta-two is the other pickable skill, hence some.
    // Toggling a partly ticked group fills it, and toggling a full one empties it.
    selection.toggle(at(0));
    EXPECT_EQ(selection.tick(ImportKind::skill), ImportSelection::Tick::some);
    EXPECT_EQ(selection.tick(ImportKind::app), ImportSelection::Tick::none) << "no pickable rows";
    selection.toggleGroup(ImportKind::skill);
    EXPECT_EQ(selection.tick(ImportKind::skill), ImportSelection::Tick::all);
    selection.toggleGroup(ImportKind::skill);
    EXPECT_EQ(selection.tick(ImportKind::skill), ImportSelection::Tick::none);

    // No tick is left at this point, so the yes alone puts this entry into the picked set.
    // pickedEntries() still drops it, which is why callers should go by that list and not by
    // isPicked().
    selection.say(true, at(2));
    EXPECT_TRUE(selection.isPicked(at(2)));
    EXPECT_TRUE(selection.pickedEntries().empty()) << "a yes to an entry that can't be picked never counts";
}

TEST_F(Found, SelectLabel) {
    EXPECT_EQ(selection.selectLabel(), "Select all 4") << "every entry shown, some not pickable";
    // Matches Beta and Beta Two, but Beta is blocked, so the label counts one.
    selection.search = "beta";
    EXPECT_EQ(selection.selectLabel(), "Select 1 shown");
    selection.search = "";
    selection.filter = ImportFilter::new_;
    EXPECT_EQ(selection.selectLabel(), "Select 4 shown");
}

TEST(ImportSelection, PreviewLines) {
    // Names run skill-b, skill-c and so on, giving titles that are easy to tell apart in the
    // expected lines.
    auto skills = [](int n) {
        std::vector<ImportEntry> out;
        for (int i = 0; i < n; ++i) out.push_back(entry("skill-" + std::string(1, static_cast<char>('b' + i)), ImportKind::skill, State::new_));
        return out;
    };
    const std::string closing = "Nothing changes until you press Bring in. Your own setup is never changed.";
    struct Case {
        std::vector<ImportEntry> entries;
        Texts lines;
    };
    std::vector<ImportEntry> mixed = skills(1);
    mixed.push_back(entry("github", ImportKind::tool, State::secret));
    mixed.push_back(entry("linear", ImportKind::tool, State::new_));
    mixed.push_back(entry("AGENTS.md", ImportKind::rule, State::new_));
    mixed.push_back(entry("TablePlus", ImportKind::app, State::new_));
    std::vector<ImportEntry> twoWaiting = {entry("github", ImportKind::tool, State::secret),
                                           entry("notion", ImportKind::tool, State::secret)};
    // A line names three entries at most and counts the rest, so five skills leave "and 2 more".
    // Ticked entries still waiting for a yes stay out of their kind's line: mixed has two tools
    // but brings only Linear. With twoWaiting nothing would come in yet, but the "Nothing is
    // selected" line is absent because both are ticked.
    const Case cases[] = {
        {skills(5), {"Brings 5 skills into Scout: Skill B, Skill C, Skill D, and 2 more.", closing}},
        {skills(3), {"Brings 3 skills into Scout: Skill B, Skill C, Skill D.", closing}},
        {mixed,
         {"Brings 1 skill into Scout: Skill B.", "Brings 1 tool into Scout: Linear.",
          "Brings 1 rules file into Scout: Agent rules.", "Brings 1 app into Scout: TablePlus.",
          "1 holds a key and won't come in unless you say yes to each: GitHub.", closing}},
        {twoWaiting, {"2 hold a key and won't come in unless you say yes to each: GitHub, Notion.", closing}},
        {{}, {"Nothing is selected yet.", closing}},
    };
    for (const auto& c : cases) {
        ImportSelection s(c.entries, true);
        // Secret entries start unticked, so the toggle ticks them without giving a yes.
        for (const auto& e : c.entries)
            if (e.holdsSecret()) s.toggle(e);
        EXPECT_EQ(s.previewLines("Scout"), c.lines);
    }
    // Preview names keep the order of the entries; sorted by title, Delta would come before Gamma.
    std::vector<ImportEntry> manyTools;
    for (const char* t : {"alpha", "beta", "gamma", "delta"}) manyTools.push_back(entry(t, ImportKind::tool, State::new_));
    EXPECT_EQ(ImportSelection(manyTools, true).previewLines("Scout").front(),
              "Brings 4 connected tools into Scout: Alpha, Beta, Gamma, and 1 more.");
}

TEST(ImportReceipt, SummaryAndWhere) {
    using R = ImportReceipt::Result;
    auto line = [](const char* id, R r) { return ImportReceipt::Line{id, id, ImportKind::skill, r, ""}; };
    struct Case {
        std::vector<ImportReceipt::Line> lines;
        Texts bots;
        std::string summary, where;
    };
    // Results with a count of zero get no sentence. The where line depends on something having
    // been added: the second case names a bot, but its only entry was already here, so the line
    // stays empty.
    const Case cases[] = {
        {{}, {}, "Nothing was brought in.", ""},
        {{line("a", R::alreadyHere)}, {"Scout"}, "1 was already here.", ""},
        {{line("a", R::added), line("b", R::alreadyHere), line("c", R::alreadyHere), line("d", R::skipped),
          line("e", R::failed), line("f", R::added)},
         {},
         "Added 2. 2 were already here. 1 left out. 1 didn't come in.",
         "In your library. Not turned on for any bot yet."},
        {{line("a", R::added)}, {"Scout", "Quill"}, "Added 1.", "In your library. On for Scout and Quill."},
    };
    for (const auto& c : cases) {
        const ImportReceipt receipt{c.lines, c.bots, platform::Date{}};
        EXPECT_EQ(receipt.summary(), c.summary);
        EXPECT_EQ(receipt.whereLine(), c.where);
    }
    // Reuses the third case, where a and f were added; added() returns them in receipt order.
    const ImportReceipt mixed{cases[2].lines, {}, platform::Date{}};
    Texts added;
    for (const auto& l : mixed.added()) added.push_back(l.id);
    EXPECT_EQ(added, (Texts{"a", "f"}));
    EXPECT_EQ(mixed.linesWith(R::alreadyHere).size(), 2u);
}

TEST(ImportNames, AMegabyteName) {
    // 1 << 20 is 1,048,576 characters, with no break at which the name could be split into words.
    const std::string huge(1 << 20, 'x');
    EXPECT_EQ(ImportNames::clean(huge, ImportKind::skill).size(), huge.size()) << "one long word, made plain";
    EXPECT_EQ(ImportNames::clean(huge, ImportKind::skill, huge), ImportNames::clean(huge, ImportKind::skill))
        << "an own title over 60 characters is passed over";
    // The whole path and raw name must come back in the details, without shortening.
    const std::string path = "/home/a/.claude/skills/" + huge;
    EXPECT_EQ(ImportNames::details(huge, path), "Found in Claude's setup (" + path + ") \u00b7 Name on disk: " + huge);
}

}  // namespace
}  // namespace velto::kit
