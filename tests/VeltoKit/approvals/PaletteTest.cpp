/*
 * Checks the search palette from the scoring of one text up to grouped results. PaletteMatch folds
 * case, accents and width, then scores a query against a text. PaletteIndex first builds a flat
 * item list from status, progress, chats and the control view, and then searches it, ranking
 * inside each group while the groups keep a fixed order. PaletteCatalog must answer as that search
 * does, but from texts folded beforehand. A shared Fixture holds duplicates, a hidden project and
 * unknown ids, so the expected lists depend on its exact contents and order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "VeltoKit/approvals/PaletteIndex.h"
#include "VeltoKit/approvals/PaletteMatch.h"
#include "VeltoKit/devices/ControlView.h"

namespace velto::kit {
namespace {

using Score = std::optional<int>;

TEST(PaletteMatch, Scores) {
    struct Case {
        const char* query;
        std::string text;
        bool loosely;
        Score score;
    };
    // An equal text scores 1000, a prefix starts at 800, a word start at 500 and any other place
    // at 400. Each of the last three loses the difference in length, at most 99: "pro" in
    // "Projects" gives 800 - 5 = 795, and 150 extra letters give 701. A loose match starts at 200
    // and loses 4 for each character skipped between its letters: "pjs" skips five in "Projects",
    // so 180. Characters before the first matched letter cost nothing, and a blank query or text
    // has no score.
    const Case cases[] = {
        {"pro", "Projects", true, 795},
        {"jects", "Projects", true, 397},
        {"pjs", "Projects", true, 180},
        {"sp", "Projects", true, std::nullopt},
        {"pjs", "Projects", false, std::nullopt},
        {"PROJECTS", "projects", false, 1000},
        {"cafe", "Caf\u00e9", false, 1000},
        {"\uff30\uff32\uff2f\uff2a", "proj", false, 1000},
        {"  pro \n", "Projects", false, 795},
        {"pro", "My projects", false, 500 - 8},
        {"pro", "My-projects", false, 500 - 8},
        {"ab", "ab" + std::string(150, 'x'), false, 701},
        {"abcdef", "xabcdefy", false, 398},
        {"my proj", "myproj", true, 200},
        {"myproj", "my  proj", true, 200 - 8},
        // The sharp s folds to two letters.
        {"tse", "Stra\u00dfe", true, 200 - 12},
        {"strasse", "Stra\u00dfe", true, 1000},
        {"", "Projects", true, std::nullopt},
        {" \n", "Projects", true, std::nullopt},
        {"pro", " ", true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PaletteMatch::score(c.query, c.text, c.loosely), c.score) << c.query << " / " << c.text;

    // A long loose match bottoms out at 1.
    EXPECT_EQ(PaletteMatch::score("az", "a" + std::string(300, 'x') + "z", true), 1);
    // A huge query matches nothing and costs no crash.
    EXPECT_EQ(PaletteMatch::score(std::string(10000, 'q'), "Projects", true), std::nullopt);
    // Size alone doesn't rule a query out: at the same length as the query above, an equal text
    // still gets the full score once case is folded.
    EXPECT_EQ(PaletteMatch::score(std::string(10000, 'q'), std::string(10000, 'Q'), true), 1000);
}

// The first place that begins and ends on a character boundary counts, however the query overlaps
// itself; a pasted query that almost matches at every place finds nothing.
TEST(PaletteMatch, FirstPlaceOnCharacterBoundaries) {
    struct Case {
        std::string query;
        std::string text;
        Score score;
    };
    // The query built from this repeats "a/" 2000 times and ends in "b". Against text of the same
    // pairs it agrees for 4000 characters at many starts and fails on the last one, which makes
    // restarting the comparison at each place very slow.
    std::string halves;
    for (int i = 0; i < 2000; ++i) halves += "a/";
    // In "aaab" the match for "aab" starts at the second letter, inside an attempt that has
    // already failed, so a scan that jumps past the failed part would miss it. Lengths count whole
    // characters: the flag, the blank and the lone letter make three, so a one-character query
    // loses 2. In the long matching row the slash before the match makes it a word start, and the
    // length difference of 4000 is capped at 99.
    const Case cases[] = {
        {"aab", "aaab", 400 - 1},
        {"abab", "abaabab", 400 - 3},
        {"aa", "xaaa", 400 - 2},
        // The flag is one character: its first half is no place, the lone letter after the blank is.
        {"\U0001F1EB", "\U0001F1EB\U0001F1F7 \U0001F1EB", 500 - 2},
        {"\U0001F1EB", "\U0001F1EB\U0001F1F7", std::nullopt},
        {"\U0001F1F7", "\U0001F1EB\U0001F1F7", std::nullopt},
        {"\U0001F1EB\U0001F1F7", "x\U0001F1EB\U0001F1F7", 400 - 1},
        {halves + "b", halves + halves + halves, std::nullopt},
        {halves + "b", halves + halves + "b", 500 - 99},
        {"ab", "abab", 800 - 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteMatch::score(c.query, c.text, false), c.score) << c.query.substr(0, 20) << " / " << c.text.substr(0, 20);
}

// A loose letter counts only where a whole character of the text is that letter, whatever code points
// inside other characters match its first one; a carriage return and line feed make one character. A
// query's white space is left out, also from a query folded as a text only.
TEST(PaletteMatch, LooseLettersOnCharacterBoundaries) {
    struct Case {
        std::string query;
        std::string text;
        Score score;
    };
    // Each scored row skips exactly one character, hence 200 - 4. The carriage return and line
    // feed count once, as does the letter with its vowel sign between "g" and "k". In the first
    // row the flag's second half doesn't count as the letter, so matching starts at the lone one
    // after the blank and skips just the "x".
    const Case cases[] = {
        {"\U0001F1F7z", "\U0001F1EB\U0001F1F7 \U0001F1F7xz", 200 - 4},
        {"\U0001F1F7z", "\U0001F1EB\U0001F1F7xz", std::nullopt},
        {"\u0436b", "\u0436\r\nb", 200 - 4},
        {"\u1100b", "\u1100\u1161b \u1100xb", 200 - 4},
        {"gk", "g\u0915\u093Fk", 200 - 4},
        {" g \u3000k", "g\u0915\u093Fk", 200 - 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteMatch::score(c.query, c.text, true), c.score) << c.query << " / " << c.text;
        // The overload for texts folded beforehand has to give the same score as the one that
        // takes raw strings, since a catalog's answers must equal those of a one-off search.
        EXPECT_EQ(PaletteMatch::score(PaletteText::matchedAgainst(c.query), PaletteText(c.text), true), c.score) << c.query;
    }
}

// A check without a label gets no switch in the palette, so the label is a required argument here
// and nullopt has to be passed on purpose. The title can be left out, and the item then shows the
// name.
status::Check check(std::string name, std::string machine, std::string kind, std::optional<std::string> label,
                    std::optional<std::string> title = std::nullopt) {
    status::Check c;
    c.name = std::move(name);
    c.machine = std::move(machine);
    c.kind = std::move(kind);
    c.launchdLabel = std::move(label);
    c.title = std::move(title);
    return c;
}

status::Machine machine(std::string id, std::string label, std::string role) {
    status::Machine m;
    m.id = std::move(id);
    m.label = std::move(label);
    m.role = std::move(role);
    return m;
}

ProjectProgress progressOf(std::string project, std::vector<PartProgress> parts) {
    ProjectProgress p;
    p.project = std::move(project);
    p.parts = std::move(parts);
    return p;
}

ControlJob job(std::string label, std::string state) {
    ControlJob j;
    j.label = std::move(label);
    j.state = std::move(state);
    return j;
}

// The bot is the same for all chats, so differences between chat items come from the title, the
// project and the time.
Chat chat(std::string id, std::string title, std::optional<std::string> project, double at) {
    Chat c;
    c.id = std::move(id);
    c.title = std::move(title);
    c.project = std::move(project);
    c.bot = BotID::codex();
    c.updatedAt = platform::Date{at};
    return c;
}

// Sample data for the index tests. The entries are chosen for their edge cases, and their order
// matters, because the expected lists follow it.
struct Fixture {
    status::Status status;
    std::vector<ProjectProgress> progress;
    std::vector<Chat> chats;
    ControlView control;
    std::vector<PaletteItem> pages{{PaletteTarget::page("home"), PaletteGroup::pages, "Home", {}, {}, {}},
                                   {PaletteTarget::page("settings"), PaletteGroup::pages, "Settings", {}, {"prefs"}, {}}};

    Fixture() {
        // The id p1 appears twice, and both entries get items, each followed by the parts of p1.
        // The flag on p2 keeps that project and its parts out of the list.
        status.projects = {{"p1", "Website", "Work", {}, {}, false},
                           {"p2", "Secret", "Home", {}, {}, true},
                           {"p1", "Website copy", "Play", {}, {}, false}};
        // The empty role of "air" must give an item with no detail at all, not one with an empty
        // text.
        status.machines = {machine("mini", "Mac mini", "hub"), machine("air", "Air", "")};
        // Three of the five become switches. The two without a label don't, whatever their kind,
        // and "sync" shows that the kind "job" is no obstacle once there is a label. The last
        // check names a machine that the status doesn't list.
        status.checks = {check("backup", "mini", "background", "com.x.backup", "Nightly backup"),
                         check("sync", "air", "job", "com.x.sync"),
                         check("nolabel", "mini", "background", std::nullopt),
                         check("tool", "mini", "job", std::nullopt),
                         check("other", "gone-mac", "background", "com.x.other")};
        // For a project with two progress entries the first one counts, so "Never used" must not
        // turn up.
        progress = {progressOf("p2", {{"s1", "Hidden part", {}}}),
                    progressOf("p1", {{"a", "Design", {}}, {"b", "Launch", {}}}),
                    progressOf("p1", {{"z", "Never used", {}}})};
        // The times are out of order so that sorting by recency shows. The project of c2 is hidden
        // and that of c4 doesn't exist; both chats stay in the list, just without a project name.
        chats = {chat("c1", "Plan trip", "p1", 10), chat("c2", "Notes", "p2", 30), chat("c3", "Misc", std::nullopt, 20),
                 chat("c4", "Ghost", "p9", 5)};
        ControlMachine mini;
        mini.id = "mini";
        // The state is compared exactly: "OFF" reads as On, and just the lower-case "off" of the
        // next machine reads as Off.
        mini.jobs = {job("com.x.backup", "OFF")};
        ControlMachine air;
        air.id = "air";
        air.jobs = {job("com.x.sync", "off")};
        ControlMachine ghost;
        // This machine is known to the control view but not to the status, so its switch is listed
        // with the bare id in place of a label.
        ghost.id = "gone-mac";
        ghost.jobs = {job("com.x.other", "running")};
        control.machines = {mini, air, ghost};
    }

    // Builds the list from the fixture, optionally without the control view or with another bot
    // name. A test that changes the fixture has to do so before calling this.
    std::vector<PaletteItem> items(bool withControl = true, std::string bot = "Codex") const {
        int calls = 0;
        auto list = PaletteIndex::items(pages, &status, progress, chats,
                                        [&](const BotID&) {
                                            ++calls;
                                            return bot;
                                        },
                                        withControl ? &control : nullptr);
        // The name lookup must run once per chat, neither skipped nor repeated. With the fixture's
        // own chats that is four calls.
        EXPECT_EQ(calls, static_cast<int>(chats.size()));
        return list;
    }
};

TEST(PaletteIndex, ItemsFromWhatTheProgramHolds) {
    Fixture f;
    auto items = f.items();
    // Items come in the order pages, projects with their parts, chats, machines, switches, and
    // inside a group they follow the source data. Terms are extra texts to search by: a part can
    // be found by its project's name, a switch by its check name, label and machine. A chat in p1
    // takes the name of the first p1, "Website", not that of the copy.
    const std::vector<PaletteItem> expected{
        f.pages[0],
        f.pages[1],
        {PaletteTarget::project("p1"), PaletteGroup::projects, "Website", "Work", {}, {}},
        {PaletteTarget::part("p1", "a"), PaletteGroup::projects, "Design", "Website", {"Website"}, {}},
        {PaletteTarget::part("p1", "b"), PaletteGroup::projects, "Launch", "Website", {"Website"}, {}},
        {PaletteTarget::project("p1"), PaletteGroup::projects, "Website copy", "Play", {}, {}},
        {PaletteTarget::part("p1", "a"), PaletteGroup::projects, "Design", "Website copy", {"Website copy"}, {}},
        {PaletteTarget::part("p1", "b"), PaletteGroup::projects, "Launch", "Website copy", {"Website copy"}, {}},
        {PaletteTarget::chat("c1"), PaletteGroup::chats, "Plan trip", "Codex \u00B7 Website", {"Codex", "Website"},
         platform::Date{10}},
        {PaletteTarget::chat("c2"), PaletteGroup::chats, "Notes", "Codex", {"Codex"}, platform::Date{30}},
        {PaletteTarget::chat("c3"), PaletteGroup::chats, "Misc", "Codex", {"Codex"}, platform::Date{20}},
        {PaletteTarget::chat("c4"), PaletteGroup::chats, "Ghost", "Codex", {"Codex"}, platform::Date{5}},
        {PaletteTarget::machine("mini"), PaletteGroup::machines, "Mac mini", "hub", {"mini"}, {}},
        {PaletteTarget::machine("air"), PaletteGroup::machines, "Air", std::nullopt, {"air"}, {}},
        {PaletteTarget::job("mini", "backup"), PaletteGroup::switches, "Nightly backup", "Mac mini \u00B7 On",
         {"backup", "com.x.backup", "Mac mini"}, {}},
        {PaletteTarget::job("air", "sync"), PaletteGroup::switches, "sync", "Air \u00B7 Off",
         {"sync", "com.x.sync", "Air"}, {}},
        {PaletteTarget::job("gone-mac", "other"), PaletteGroup::switches, "other", "gone-mac \u00B7 On",
         {"other", "com.x.other", "gone-mac"}, {}},
    };
    // The sizes must agree before the loop, which indexes both lists together.
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i], expected[i]) << i;

    // No control view: no switches; an empty bot name still takes its place.
    auto plain = f.items(false, "");
    EXPECT_TRUE(std::none_of(plain.begin(), plain.end(),
                             [](const PaletteItem& i) { return i.group == PaletteGroup::switches; }));
    auto c1 = std::find_if(plain.begin(), plain.end(), [](const auto& i) { return i.target == PaletteTarget::chat("c1"); });
    EXPECT_EQ(c1->detail, " \u00B7 Website");
    EXPECT_EQ(c1->terms, (std::vector<std::string>{"", "Website"}));

    // No status: pages and chats only, with bare bot names.
    auto bare = PaletteIndex::items(f.pages, nullptr, f.progress, f.chats, [](const BotID& b) { return b.rawValue(); },
                                    &f.control);
    // Two pages and four chats remain. Progress and the control view are still passed in, but
    // without a status they add no items.
    ASSERT_EQ(bare.size(), 6u);
    EXPECT_EQ(bare[2].detail, "codex");
}

TEST(PaletteIndex, TargetsHashByCaseThenTexts) {
    std::unordered_set<PaletteTarget> targets{PaletteTarget::page("a"),    PaletteTarget::project("a"),
                                              PaletteTarget::part("a", "b"), PaletteTarget::chat("a"),
                                              PaletteTarget::machine("a"), PaletteTarget::job("a", "b"),
                                              PaletteTarget::part("a", "b")};
    // Seven targets go in and the repeated part is absorbed. The same text "a" under different
    // kinds stays distinct.
    EXPECT_EQ(targets.size(), 6u);
    EXPECT_NE(PaletteTarget::part("a", "b"), PaletteTarget::job("a", "b"));
    // Both pairs join to "ab", so comparing the texts run together would wrongly make them equal.
    EXPECT_NE(PaletteTarget::part("ab", ""), PaletteTarget::part("a", "b"));
    PaletteItem item{PaletteTarget::page("a"), PaletteGroup::pages, "A", {}, {}, {}};
    PaletteItem withDetail = item;
    withDetail.detail = "";
    // An empty detail and no detail are different values, which the expected lists above rely on.
    EXPECT_NE(item, withDetail);
    EXPECT_EQ(std::hash<PaletteItem>{}(item), std::hash<PaletteItem>{}(PaletteItem(item)));
    EXPECT_EQ(paletteGroupFromRaw(3), PaletteGroup::machines);
    // Valid raw values end below 5, and both an overshoot and a negative number give nothing
    // instead of a bad enum value.
    EXPECT_EQ(paletteGroupFromRaw(5), std::nullopt);
    EXPECT_EQ(paletteGroupFromRaw(-1), std::nullopt);
    EXPECT_EQ(title(PaletteGroup::machines), "Devices");
}

// Reduces a section to its titles in order, so a test can compare ranking without spelling out
// whole items.
std::vector<std::string> titles(const PaletteSection& section) {
    std::vector<std::string> out;
    for (const auto& item : section.items) out.push_back(item.title);
    return out;
}

TEST(PaletteIndex, BlankQueryShowsPagesAndRecentChats) {
    Fixture f;
    // Time 0 is still a time, so this chat sorts after Ghost at 5 but ahead of the chats with no
    // time at all.
    f.chats.push_back(chat("c5", "Undated", std::nullopt, 0));
    auto items = f.items();
    // An undated chat: the list is built by hand, since every stored chat has a time.
    items.push_back({PaletteTarget::chat("c6"), PaletteGroup::chats, "Never", {}, {}, std::nullopt});
    // Put at the front while "Never" sits at the back, this shows that chats without a time come
    // last and keep their list order among themselves.
    items.insert(items.begin(), {PaletteTarget::chat("c7"), PaletteGroup::chats, "Also never", {}, {}, std::nullopt});

    for (std::string_view blank : {"", "  \n\t"}) {
        // The third argument limits recent chats and the fourth caps each group of a real search.
        // A blank query ignores the fourth: both pages appear although it is 1 here, and 0 further
        // down.
        auto sections = PaletteIndex::search(items, blank, 10, 1);
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0].group, PaletteGroup::pages);
        EXPECT_EQ(titles(sections[0]), (std::vector<std::string>{"Home", "Settings"}));
        EXPECT_EQ(sections[1].group, PaletteGroup::chats);
        EXPECT_EQ(titles(sections[1]), (std::vector<std::string>{"Notes", "Misc", "Plan trip", "Ghost", "Undated",
                                                                 "Also never", "Never"}));
    }
    EXPECT_EQ(titles(PaletteIndex::search(items, "", 2, 0)[1]), (std::vector<std::string>{"Notes", "Misc"}));
    // A limit of zero recent chats leaves the chat section out altogether, whereas a zero cap in a
    // real search keeps empty sections.
    auto noChats = PaletteIndex::search(items, "", 0, 5);
    ASSERT_EQ(noChats.size(), 1u);
    EXPECT_EQ(noChats[0].group, PaletteGroup::pages);
    EXPECT_TRUE(PaletteIndex::search({}, "", 5, 5).empty());
}

// A catalog folds its texts once and answers key after key: accents, case and width are folded in the
// titles and terms it holds, and each query is matched afresh.
TEST(PaletteCatalog, AnswersKeyAfterKey) {
    Fixture f;
    auto items = f.items();
    // The title mixes an accent with full-width letters and the term has an accent of its own, so
    // plain "CAFE MAC" and "creme" match only if both sides are folded.
    items.push_back({PaletteTarget::machine("cafe"), PaletteGroup::machines, "Caf\u00e9 \uff2d\uff41\uff43", {},
                     {"Cr\u00e8me"}, {}});
    const PaletteCatalog catalog(items);
    EXPECT_EQ(catalog.items(), items);
    // The first key comes back at the end, after a miss and a match through the term. Its answer
    // must be the same as before, so no search may leave anything behind in the catalog.
    const struct {
        const char* query;
        std::vector<std::string> machines;
    } keys[] = {{"caf", {"Caf\u00e9 \uff2d\uff41\uff43"}},
                {"CAFE MAC", {"Caf\u00e9 \uff2d\uff41\uff43"}}, {"cafex", {}},
                {"creme", {"Caf\u00e9 \uff2d\uff41\uff43"}}, {"caf", {"Caf\u00e9 \uff2d\uff41\uff43"}}};
    for (const auto& key : keys) {
        const auto sections = catalog.search(key.query, 5, 5);
        EXPECT_EQ(sections, PaletteIndex::search(items, key.query, 5, 5)) << key.query;
        // Starts empty for each key, so a search that yields no machine section compares equal to
        // the empty list expected for "cafex".
        std::vector<std::string> machines;
        for (const auto& s : sections)
            if (s.group == PaletteGroup::machines) machines = titles(s);
        EXPECT_EQ(machines, key.machines) << key.query;
    }
    EXPECT_EQ(catalog.search("", 1, 5), PaletteIndex::search(items, "", 1, 5));
}

TEST(PaletteIndex, SearchRanksWithinEachGroup) {
    Fixture f;
    auto items = f.items();
    auto sections = PaletteIndex::search(items, "web", 5, 10);
    // "Website" titles score as prefixes; parts find it only through their term, at half.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].group, PaletteGroup::projects);
    // "Website" scores 800 - 4 = 796 and "Website copy" 800 - 9 = 791. The parts get half of their
    // project's score, which puts all four behind both projects and the parts of "Website" ahead
    // of those of the copy. Equal scores keep list order, so Design stays before Launch.
    EXPECT_EQ(titles(sections[0]),
              (std::vector<std::string>{"Website", "Website copy", "Design", "Launch", "Design", "Launch"}));
    EXPECT_EQ(sections[1].group, PaletteGroup::chats);
    EXPECT_EQ(titles(sections[1]), (std::vector<std::string>{"Plan trip"}));

    // Caps per group; zero keeps the section but empties it.
    auto capped = PaletteIndex::search(items, "web", 5, 1);
    EXPECT_EQ(titles(capped[0]), (std::vector<std::string>{"Website"}));
    auto none = PaletteIndex::search(items, "web", 5, 0);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(none[0].items.empty());
    // Any cap keeps the best first and equals in list order, as the whole list has them.
    const auto all = titles(sections[0]);
    // Caps 2 to 5 are tried, and several of them cut between items with equal scores. Picking just
    // the best few must therefore break ties as the full sort does.
    for (std::size_t cap = 2; cap < all.size(); ++cap)
        EXPECT_EQ(titles(PaletteIndex::search(items, "web", 5, cap)[0]),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cap)))
            << cap;

    // A page matched only through a term stays in the first section even when a later group scores higher.
    items.push_back({PaletteTarget::machine("prefs"), PaletteGroup::machines, "prefs", {}, {}, {}});
    // The page matches through its term at half of 1000, the machine through its title at the full
    // 1000. Sections are still ordered by group and not by their best score.
    auto mixed = PaletteIndex::search(items, "prefs", 5, 5);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0].group, PaletteGroup::pages);
    EXPECT_EQ(titles(mixed[0]), (std::vector<std::string>{"Settings"}));
    EXPECT_EQ(mixed[1].group, PaletteGroup::machines);

    // Loose matches across words, and a switch found by its machine's name.
    auto loose = PaletteIndex::search(items, "nbk", 5, 5);
    ASSERT_EQ(loose.size(), 1u);
    // The letters n, b and k are found in order across "Nightly backup", and no other item in the
    // list contains them that way.
    EXPECT_EQ(loose[0].items[0].target, PaletteTarget::job("mini", "backup"));
    // The first section is the machine itself, matched by title. The switch follows in the second
    // because its machine's label is among its terms.
    EXPECT_EQ(titles(PaletteIndex::search(items, "mac mini", 5, 5)[1]), (std::vector<std::string>{"Nightly backup"}));

    // With no match the result has no sections at all, not a list of empty ones.
    EXPECT_TRUE(PaletteIndex::search(items, std::string(10000, 'x'), 5, 5).empty());
}

}  // namespace
}  // namespace velto::kit
