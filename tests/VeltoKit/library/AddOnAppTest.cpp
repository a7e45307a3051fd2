/*
 * Checks how the add-on library reads apps, states, kinds and titles from add-ons decoded from
 * JSON, then how it filters, sorts and groups a list of them. Built-in apps are read from an
 * add-on's flags, other apps from its by table, and an app's state also draws on the off, gone and
 * missing lists. AddOnFilter keeps the rows that pass, sorted() orders rows and groups() splits
 * them; results are compared by name, so row order counts too.
 */
#include "VeltoKit/library/AddOnApp.h"

#include <gtest/gtest.h>

#include "VeltoKit/library/AddOnFilter.h"
#include "tests/VeltoKit/library/AddOnLists.h"

namespace velto::kit {
namespace {

using velto::test::addOn;
using velto::test::addOnNames;
using Names = std::vector<std::string>;

TEST(AddOnApp, MadeFromIdentifiers) {
    EXPECT_EQ(AddOnApp::make("claude"), AddOnApp::claude());
    // The label is part of what makes an app built in: claude under another label is a different
    // app.
    const AddOnApp claudeCode = AddOnApp::make("claude", "Claude Code");
    EXPECT_FALSE(claudeCode.isBuiltIn());
    EXPECT_EQ(AddOnApp::make("gemini").label, "Gemini");
    EXPECT_EQ(AddOnApp::make("").label, "");
    EXPECT_EQ(AddOnApp::make("zed").bot(), BotID::unknown("zed"));
    EXPECT_EQ(AddOnApp::of(BotID::codex()), AddOnApp::codex());
    EXPECT_EQ(AddOnApp::of(BotID::unknown("zed")), std::nullopt);

    // The flag and the table contradict each other here, which shows which of the two has() reads.
    const auto on = addOn(R"({"name":"x","claude":false,"by":{"claude":{"studio":"on"}}})");
    EXPECT_FALSE(has(on, AddOnApp::claude())) << "the built-in app reads its flag";
    EXPECT_TRUE(has(on, claudeCode)) << "another app with that identifier reads the table";

    std::vector<std::string> labels;
    // The three built-in apps lead, and codex in a table doesn't list it twice. Other apps follow
    // by identifier, so Zed and zed are two apps that share the label Zed.
    for (const auto& app : AddOnApp::all({addOn(R"({"name":"a","by":{"codex":{},"zed":{},"aider":{}}})"),
                                          addOn(R"({"name":"b","by":{"Zed":{}}})")}))
        labels.push_back(app.label);
    EXPECT_EQ(labels, (Names{"Claude", "Codex", "Hermes", "Zed", "Aider", "Zed"})) << "code-point order: Zed before aider";
    EXPECT_EQ(AddOnApp::all({}), AddOnApp::allCases());
}

TEST(AddOnApp, StateInEachApp) {
    // Several marks on one app are settled by rank: being on beats missing, off beats gone and
    // missing, and in b below gone beats missing. In the table one place that is on is enough, so
    // zed counts as has although m is off; an empty table gives none.
    const auto a = addOn(R"({"name":"a","codex":true,"off":["claude","hermes"],"missing":["claude","codex","hermes","zed"],
        "gone":["hermes"],"by":{"zed":{"m":"off","n":"on"},"aider":{"m":"gone"},"vim":{}}})");
    struct Case {
        AddOnApp app;
        AddOnAppState state;
    };
    const Case cases[] = {
        {AddOnApp::claude(), AddOnAppState::off},       {AddOnApp::codex(), AddOnAppState::has},
        {AddOnApp::hermes(), AddOnAppState::off},       {AddOnApp::make("zed"), AddOnAppState::has},
        {AddOnApp::make("aider"), AddOnAppState::gone}, {AddOnApp::make("vim"), AddOnAppState::none},
        {AddOnApp::make("emacs"), AddOnAppState::none},
    };
    for (const auto& c : cases) EXPECT_EQ(state(a, c.app), c.state) << c.app.rawValue;
    const auto b = addOn(R"({"name":"b","missing":["codex","hermes"],"gone":["codex"]})");
    EXPECT_EQ(state(b, AddOnApp::codex()), AddOnAppState::gone);
    EXPECT_EQ(state(b, AddOnApp::hermes()), AddOnAppState::wanted);
    EXPECT_EQ(wantedIn(b), (std::vector<AddOnApp>{AddOnApp::hermes()}));
    // zed has it too, but reach counts built-in apps, which leaves codex.
    EXPECT_EQ(reach(a), 1);
    EXPECT_EQ(words(AddOnAppState::wanted), "Wanted but missing");
}

TEST(AddOnApp, KindsAndTitles) {
    // The four known kinds are listed even for no add-ons; a new kind goes after them.
    EXPECT_EQ(addOnKinds({}), (Names{"skill", "plugin", "mcp", "tool"}));
    EXPECT_EQ(addOnKinds({addOn(R"({"name":"a","kind":"agent"})"), addOn(R"({"name":"b","kind":"tool"})")}),
              (Names{"skill", "plugin", "mcp", "tool", "agent"}));
    EXPECT_EQ(kindLabel("mcp"), "Connected tools");
    EXPECT_EQ(kindLabel("agent"), "agent");
    // As a connected tool the name loses its mcp and server words; as a skill it keeps them.
    EXPECT_EQ(title(addOn(R"({"name":"notion-mcp-server","kind":"mcp"})")), "Notion");
    EXPECT_EQ(title(addOn(R"({"name":"notion-mcp-server","kind":"skill"})")), "Notion MCP Server");
    EXPECT_EQ(title(addOn(R"({"name":"12345","kind":"mcp"})")), "Unnamed tool");
    EXPECT_EQ(title(addOn(R"({"name":"deadbeef00","kind":"plugin"})")), "Unnamed skill");
}

struct Shelf : ::testing::Test {
    // The add-ons reach 2, 1, 3 and 0 apps and their kinds all differ. The names are out of
    // alphabetical order, so the tests can see that shown() keeps the list's order.
    std::vector<status::AddOn> list = {
        addOn(R"({"name":"deploy","kind":"skill","whatItDoes":"helps ship","claude":true,"codex":true,"presence":"new"})"),
        addOn(R"({"name":"mailer","kind":"mcp","whatItDoes":"Reads your mail","hermes":true,"missing":["claude"]})"),
        addOn(R"({"name":"Atlas","kind":"plugin","source":"market","claude":true,"codex":true,"hermes":true,"presence":"gone"})"),
        addOn(R"({"name":"beta","kind":"tool"})"),
    };
};

TEST_F(Shelf, FilterTests) {
    struct Case {
        const char* what;
        AddOnFilter filter;
        std::optional<AddOnFilter::Part> ignoring;
        Names shown;
    };
    const auto only = [](auto change) {
        AddOnFilter f;
        change(f);
        return f;
    };
    // Search trims blanks, ignores case and looks through the name, description and source joined
    // by blanks, which is why deploy helps can match across two fields.
    const Case cases[] = {
        {"nothing", AddOnFilter{}, {}, {"deploy", "mailer", "Atlas", "beta"}},
        {"blanks around a word", only([](auto& f) { f.search = " \n MAIL\t"; }), {}, {"mailer"}},
        {"across the joining blank", only([](auto& f) { f.search = "deploy helps"; }), {}, {"deploy"}},
        {"the source", only([](auto& f) { f.search = "market"; }), {}, {"Atlas"}},
        {"kind", only([](auto& f) { f.kind = "skill"; }), {}, {"deploy"}},
        {"kind ignored", only([](auto& f) { f.kind = "skill"; }), AddOnFilter::Part::ofKind(), {"deploy", "mailer", "Atlas", "beta"}},
        {"missing only", only([](auto& f) { f.missingOnly = true; }), {}, {"mailer"}},
        {"listed new", only([](auto& f) { f.listed = status::Presence::new_; }), {}, {"deploy"}},
        {"has Claude", only([](auto& f) { f.apps[AddOnApp::claude()] = AppFilter::has; }), {}, {"deploy", "Atlas"}},
        {"lacks Codex", only([](auto& f) { f.apps[AddOnApp::codex()] = AppFilter::not_; }), {}, {"mailer", "beta"}},
        {"Codex ignored",
         only([](auto& f) {
             // With Codex ignored, the Hermes test still applies: mailer and Atlas have it, though
             // Atlas would fail the Codex one.
             f.apps[AddOnApp::codex()] = AppFilter::not_;
             f.apps[AddOnApp::hermes()] = AppFilter::has;
         }),
         AddOnFilter::Part::onApp(AddOnApp::codex()),
         {"mailer", "Atlas"}},
        {"another app isn't tested", only([](auto& f) { f.apps[AddOnApp::make("zed")] = AppFilter::has; }), {},
         {"deploy", "mailer", "Atlas", "beta"}},
    };
    for (const auto& c : cases) EXPECT_EQ(addOnNames(c.filter.shown(list, c.ignoring)), c.shown) << c.what;
}

TEST(AddOnFilter, IsOnAndSteps) {
    AddOnFilter f;
    f.search = " \n\t ";
    EXPECT_FALSE(f.isOn());
    f.apps[AddOnApp::make("zed")] = AppFilter::has;
    EXPECT_TRUE(f.isOn()) << "any app counts, though shown() ignores it";

    AddOnFilter stepped;
    const AddOnFilter start = stepped;
    // Each step moves the app on, from no test to has, to not_, and back to a filter equal to a
    // fresh one.
    stepped.step(AddOnApp::codex());
    EXPECT_EQ(stepped.apps.at(AddOnApp::codex()), AppFilter::has);
    stepped.step(AddOnApp::codex());
    EXPECT_EQ(stepped.apps.at(AddOnApp::codex()), AppFilter::not_);
    stepped.step(AddOnApp::codex());
    EXPECT_EQ(stepped, start);
    EXPECT_EQ(AddOnFilter::listedStates(), (std::vector<status::Presence>{status::Presence::new_, status::Presence::gone}));
}

TEST(AddOnSorting, StableOrders) {
    const std::vector<status::AddOn> list = {
        addOn(R"({"name":"zeta","claude":true,"codex":true})"), addOn(R"({"name":"Émile","claude":true,"codex":true})"),
        addOn(R"({"name":"all","claude":true,"codex":true,"hermes":true})"),
        addOn(R"({"name":"same","whatItDoes":"first"})"),      addOn(R"({"name":"same","whatItDoes":"second"})"),
    };
    // Collation for en_US puts É with e, where code points would put it after zeta.
    EXPECT_EQ(addOnNames(sorted(AddOnSorting::name, list, "en_US")), (Names{"all", "Émile", "same", "same", "zeta"}));
    EXPECT_EQ(addOnNames(sorted(AddOnSorting::most, list, "en_US")), (Names{"all", "Émile", "zeta", "same", "same"}));
    // Ties go by name in both directions: Émile precedes zeta under most and fewest alike, so
    // fewest is not most reversed.
    EXPECT_EQ(addOnNames(sorted(AddOnSorting::fewest, list, "en_US")), (Names{"same", "same", "Émile", "zeta", "all"}));
    // Equal names and reaches leave nothing to sort by, so the two keep their input order.
    const auto same = sorted(AddOnSorting::fewest, list, "en_US");
    EXPECT_EQ(same[0].whatItDoes, "first");
    EXPECT_EQ(same[1].whatItDoes, "second");
    EXPECT_EQ(title(AddOnSorting::name), "A to Z");
    EXPECT_EQ(addOnSorting("fewest"), AddOnSorting::fewest);
    EXPECT_EQ(addOnSorting("Fewest"), std::nullopt);
}

TEST(AddOnGrouping, Groups) {
    const std::vector<status::AddOn> list = {
        addOn(R"({"name":"t","kind":"tool","claude":true})"),
        addOn(R"({"name":"s","kind":"skill","claude":true,"codex":true,"hermes":true})"),
        addOn(R"({"name":"x","kind":"agent"})"),
        addOn(R"({"name":"s2","kind":"skill","codex":true})"),
    };
    // Flattens a group to id, title and row names, so one comparison covers all three and their
    // order.
    auto shape = [](const std::vector<RowGroup<status::AddOn>>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups) {
            std::string line = g.id + "|" + g.title + "|";
            for (const auto& a : g.rows) line += a.name + " ";
            out.push_back(line);
        }
        return out;
    };
    // Empty groups are left out: nothing here reaches two apps, so 3 is followed by 1. Rows keep
    // the list's order within a group.
    EXPECT_EQ(shape(groups(AddOnGrouping::reach, list)), (Names{"3|In all three apps|s ", "1|In one app|t s2 ", "0|In no app|x "}));
    // Groups follow the order of addOnKinds, not the list's, where the tool comes first.
    EXPECT_EQ(shape(groups(AddOnGrouping::kind, list)), (Names{"skill|Skills|s s2 ", "tool|Tools|t ", "agent|agent|x "}));
    EXPECT_EQ(shape(groups(AddOnGrouping::none, list)), (Names{"all|Everything|t s x s2 "}));
    EXPECT_TRUE(groups(AddOnGrouping::none, {}).empty());
    EXPECT_EQ(addOnGrouping("reach"), AddOnGrouping::reach);
    EXPECT_EQ(title(AddOnGrouping::reach), "How many apps");

    // 40 rows still start open and 41 don't, unless the last argument is true or there is no
    // grouping.
    RowGroup<status::AddOn> big{"skill", "Skills", std::vector<status::AddOn>(40, list[0])};
    EXPECT_TRUE(startsOpen(AddOnGrouping::kind, big, false));
    big.rows.push_back(list[0]);
    EXPECT_FALSE(startsOpen(AddOnGrouping::kind, big, false));
    EXPECT_TRUE(startsOpen(AddOnGrouping::kind, big, true));
    EXPECT_TRUE(startsOpen(AddOnGrouping::none, big, false));
}

}  // namespace
}  // namespace velto::kit
