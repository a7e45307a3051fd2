/*
 * Covers how the list of checks is narrowed, sorted and put into groups for display. A filter
 * keeps the checks that satisfy its parts, a sorting orders them, and a grouping splits them into
 * titled sections, with found checks moved to a section at the end. A last rule decides which
 * sections start open. The helpers build checks and machines with plain defaults, so each test
 * sets only what it is about.
 */
#include <gtest/gtest.h>

#include "VeltoKit/status/CheckMap.h"

namespace velto::kit::status {
namespace {

using platform::Date;

// The defaults give a healthy service on m1, and a default-made filter lets it through.
Check check(std::string name, std::string kind = "service", HubState state = HubState::ok, std::string machine = "m1") {
    Check c;
    c.name = std::move(name);
    c.kind = std::move(kind);
    c.state = state;
    c.machine = std::move(machine);
    return c;
}

std::vector<std::string> names(const std::vector<Check>& checks) {
    std::vector<std::string> out;
    for (const auto& c : checks) out.push_back(c.name);
    return out;
}

Machine machine(std::string id, std::string label) {
    Machine m;
    m.id = std::move(id);
    m.label = std::move(label);
    return m;
}

TEST(MapFilter, SearchLooksThroughNameKindNeedsPathAndPort) {
    Check port = check("web", "port");
    port.port = 8080;
    Check named8080 = check("proxy-8080");
    Check needsDb = check("api");
    needsDb.dependsOn = {"db"};
    Check pathed = check("sync", "job");
    pathed.path = "/Users/ana/Sync";
    const std::vector<Check> all{port, named8080, needsDb, pathed};

    MapFilter f;
    // Nothing but blanks, the no-break space included, is the same as no search, so the filter is
    // off and keeps every check.
    f.search = " \t\n\u00A0";
    EXPECT_FALSE(f.isOn());
    EXPECT_EQ(f.shown(all), all);
    // "8080" finds "web" by its port and "proxy-8080" by its name. " DB " is trimmed and compared
    // without regard to case, so it finds "api" through its need "db". "JOB" matches a kind and
    // "ana/sync" a piece of a path.
    struct Case {
        const char* search;
        std::vector<std::string> kept;
    } cases[] = {
        {"8080", {"web", "proxy-8080"}}, {" DB ", {"api"}},          {"sync", {"sync"}},
        {"JOB", {"sync"}},                {"ana/sync", {"sync"}},     {"8081", {}},
    };
    for (const auto& c : cases) {
        f.search = c.search;
        EXPECT_TRUE(f.isOn());
        EXPECT_EQ(names(f.shown(all)), c.kept) << c.search;
    }
}

TEST(MapFilter, NarrowingAndTheOnePartAMenuLeavesOut) {
    Check newOne = check("new", "job", HubState::ok, "m2");
    newOne.presence = Presence::new_;
    const std::vector<Check> all{check("s1", "service", HubState::down), check("s2"), check("j1", "job", HubState::down),
                                 newOne};
    MapFilter f;
    f.kind = "service";
    f.state = HubState::down;
    EXPECT_TRUE(f.isOn());
    EXPECT_EQ(names(f.shown(all)), (std::vector<std::string>{"s1"}));
    // Leaving out one part ignores that part alone: without the state, the kind still holds and s1
    // and s2 remain; without the kind, the state still holds and s1 and j1 remain.
    EXPECT_EQ(names(f.shown(all, MapFilter::Part::state)), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(names(f.shown(all, MapFilter::Part::kind)), (std::vector<std::string>{"s1", "j1"}));
    MapFilter listed;
    listed.listed = Presence::new_;
    EXPECT_EQ(names(listed.shown(all)), (std::vector<std::string>{"new"}));
    MapFilter byMachine;
    byMachine.machine = "m2";
    EXPECT_EQ(names(byMachine.shown(all)), (std::vector<std::string>{"new"}));
    // The machine was the only part set, so leaving it out keeps all four.
    EXPECT_EQ(byMachine.shown(all, MapFilter::Part::machine).size(), 4u);
}

TEST(MapSorting, ThreeOrdersAllStable) {
    EXPECT_EQ(mapSortingFromRaw("recent"), MapSorting::recent);
    // Stored names are matched exactly, capitals included.
    EXPECT_EQ(mapSortingFromRaw("Recent"), std::nullopt);
    EXPECT_EQ(title(MapSorting::name), "A to Z");
    Check a = check("beta"), b = check("alpha", "job", HubState::down), c = check("Gamma"), d = check("delta");
    b.since = Date::fromUnix(100);
    d.since = Date::fromUnix(200);
    const std::vector<Check> all{a, b, c, d};
    // Latest first: delta at 200, then alpha at 100. beta and Gamma have no time, so they go last
    // in the order they were given.
    EXPECT_EQ(names(sorted(MapSorting::recent, all)), (std::vector<std::string>{"delta", "alpha", "beta", "Gamma"}));
    // Capitals don't matter, or Gamma would come before the names in small letters.
    EXPECT_EQ(names(sorted(MapSorting::name, all, "en_US")), (std::vector<std::string>{"alpha", "beta", "delta", "Gamma"}));
    EXPECT_EQ(names(sorted(MapSorting::problems, all, "en_US")), (std::vector<std::string>{"alpha", "beta", "delta", "Gamma"}));
}

TEST(MapGrouping, GroupsByMachineKindStateAndNothing) {
    EXPECT_EQ(mapGroupingFromRaw("none"), MapGrouping::none);
    EXPECT_EQ(title(MapGrouping::machine), "Computer");
    // m1 is listed twice and the first label, "Studio", is the one used. m0 has no checks and so
    // gets no group.
    const std::vector<Machine> machines{machine("m1", "Studio"), machine("m0", "Idle one"), machine("m1", "Later")};
    const std::vector<Check> all{check("a", "printer", HubState::ok, "m9"), check("b", "job", HubState::resting),
                                 check("c", "service", HubState::down), check("d", "job", HubState::ok, "m9")};
    auto byMachine = groups(MapGrouping::machine, all, machines);
    ASSERT_EQ(byMachine.size(), 2u);
    EXPECT_EQ(byMachine[0].id, "m1");
    EXPECT_EQ(byMachine[0].title, "Studio");
    EXPECT_EQ(names(byMachine[0].rows), (std::vector<std::string>{"b", "c"}));
    // m9 isn't among the machines, so its id serves as the title, and its group follows the known
    // one although its check "a" came first.
    EXPECT_EQ(byMachine[1].title, "m9");

    auto byKind = groups(MapGrouping::kind, all, machines);
    std::vector<std::string> titles;
    for (const auto& g : byKind) titles.push_back(g.title);
    // Known kinds have a fixed order and titles of their own; an unknown one such as "printer"
    // goes after them under its raw name.
    EXPECT_EQ(titles, (std::vector<std::string>{"Services", "Jobs", "printer"}));

    auto byState = groups(MapGrouping::state, {check("x"), check("y", "job", HubState::resting), check("z", "job", HubState::down)},
                          machines);
    titles.clear();
    for (const auto& g : byState) titles.push_back(g.title);
    // The groups follow a fixed order of states with trouble first, not the order of the input,
    // where the healthy check comes first.
    EXPECT_EQ(titles, (std::vector<std::string>{"Offline", "Online", "Idle"}));

    auto everything = groups(MapGrouping::none, all, machines);
    ASSERT_EQ(everything.size(), 1u);
    EXPECT_EQ(everything[0].id, "all");
    EXPECT_EQ(everything[0].title, "Everything");
    // No checks means no group at all, not an empty "Everything".
    EXPECT_TRUE(groups(MapGrouping::none, {}, machines).empty());
}

TEST(MapGrouping, FoundChecksGoLastInAGroupOfTheirOwn) {
    Check found1 = check("f1"), found2 = check("f2", "job", HubState::down);
    found1.found = found2.found = true;
    // Both are found checks of different kinds, yet grouping by kind doesn't split them: they are
    // taken out before the grouping is applied and keep their order.
    auto onlyFound = mapGroups(MapGrouping::kind, {found1, found2}, {});
    ASSERT_EQ(onlyFound.size(), 1u);
    EXPECT_EQ(onlyFound[0].id, "found");
    EXPECT_EQ(onlyFound[0].title, "Also found on your machines");
    EXPECT_EQ(names(onlyFound[0].rows), (std::vector<std::string>{"f1", "f2"}));
    auto mixed = mapGroups(MapGrouping::none, {found1, check("own"), found2}, {});
    ASSERT_EQ(mixed.size(), 2u);
    // The other groups hold only checks that weren't found, so no check shows up twice.
    EXPECT_EQ(names(mixed[0].rows), (std::vector<std::string>{"own"}));
    EXPECT_EQ(mixed[1].id, foundGroup);
    // Without found checks there is no empty group at the end.
    EXPECT_EQ(mapGroups(MapGrouping::kind, {check("own")}, {}).size(), 1u);
}

TEST(MapGrouping, LongGroupsStartClosedUnlessSomethingIsDown) {
    // 41 rows is the shortest group that starts closed; 40 still starts open. Passing true opens
    // it whatever its length, and without grouping it is open as well.
    RowGroup<Check> big{"service", "Services", std::vector<Check>(41, check("s"))};
    EXPECT_FALSE(startsOpen(MapGrouping::kind, big, false));
    EXPECT_TRUE(startsOpen(MapGrouping::kind, big, true));
    EXPECT_TRUE(startsOpen(MapGrouping::none, big, false));
    RowGroup<Check> forty{"service", "Services", std::vector<Check>(40, check("s"))};
    EXPECT_TRUE(startsOpen(MapGrouping::kind, forty, false));
    // One row that is down, even the last of 41, is enough to open the long group.
    big.rows.back().state = HubState::down;
    EXPECT_TRUE(startsOpen(MapGrouping::kind, big, false));
    // The found group is stricter: it starts closed with a single row, even a down one and even
    // without grouping, and only the last argument opens it.
    RowGroup<Check> found{"found", "Also found on your machines", {check("f", "job", HubState::down)}};
    EXPECT_FALSE(startsOpen(MapGrouping::none, found, false));
    EXPECT_TRUE(startsOpen(MapGrouping::kind, found, true));
}

}  // namespace
}  // namespace velto::kit::status
