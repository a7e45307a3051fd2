/*
 * Checks how a computer's things are sorted into groups, how one group splits into sections, how a
 * search matches, which group is shown and what the administrator note says. The fixture class
 * decodes one snapshot and picks its studio machine; a test that needs other input copies the
 * snapshot, machine or check and alters the copy. Expected ids and names are written out in order,
 * so they depend on both the JSON fixture and the en_US collation set by the base class.
 */
#include "VeltoKit/computers/DeviceGroup.h"

#include <gtest/gtest.h>

#include "VeltoKit/computers/JobSwitch.h"
#include "tests/VeltoKit/computers/DeviceFixtures.h"

namespace velto::kit {
namespace {

using status::Check;
using status::HubState;
using status::JobFrom;

std::vector<std::string> namesOf(const std::vector<Check>& checks) {
    std::vector<std::string> out;
    for (const auto& c : checks) out.push_back(c.name);
    return out;
}

class DeviceGroups_ : public devtest::EnglishNames {
protected:
    // Must stay above studio, which refers into it: members are initialised in declaration order.
    // It is read before SetUp sets the locale, so only the test bodies run under en_US.
    const status::Status snapshot = devtest::fixtureStatus();
    const status::Machine& studio = devtest::machineOf(snapshot, "studio");

    // Returns a reference into the vector passed in, which has to outlive every use of the result.
    // An id that isn't there throws, and gtest reports that as a failure.
    const DeviceGroup& group(const std::vector<DeviceGroup>& groups, const std::string& id) {
        for (const auto& g : groups)
            if (g.info.id == id) return g;
        throw std::runtime_error("no group " + id);
    }
};

TEST_F(DeviceGroups_, TableOrderBrokenFirstAndUnknownKindsLast) {
    auto groups = deviceGroups(snapshot, studio);
    std::vector<std::string> ids;
    for (const auto& g : groups) ids.push_back(g.info.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"applications", "openAtLogin", "backgroundActivity", "legacyTasks",
                                             "managedApps", "sharing", "ports", "commandLine", "botTools",
                                             "botSettings", "widget"}));
    // The service sits with the background things on a Mac; the down job leads although its name sorts later.
    EXPECT_EQ(namesOf(group(groups, "backgroundActivity").things),
              (std::vector<std::string>{"Broken job", "Helper", "Loose helper", "Postgres", "Spotlight", "Sync agent",
                                        "Updater", "Velto agent"}));
    EXPECT_EQ(group(groups, "backgroundActivity").count(), (ThingCount{8, 1, true}));
    const auto& made = groups.back().info;
    EXPECT_EQ(made.title, "Widget");
    EXPECT_EQ(made.symbol, "square.dashed");
    EXPECT_EQ(made.tint, DeviceGroupTint::gray);
    // The group sizes must add up to the computer's own list: a kind that fell through, or a thing
    // put into two groups, would change the sum.
    std::size_t all = 0;
    for (const auto& g : groups) all += g.things.size();
    EXPECT_EQ(all, things(snapshot, "studio").size());

    // Two unknown kinds come in the order their first things are met in the sorted list.
    status::Status two = snapshot;
    // The copy keeps its machine, so it lands on studio too. The name Aardvark puts it ahead of
    // the widget in the sorted list, so zeta comes before widget, though ids in alphabetical order
    // would give widget first.
    Check zed = devtest::checkOf(snapshot, "Écran partagé");
    zed.name = "Aardvark";
    zed.kind = "zeta";
    two.checks.push_back(zed);
    auto more = deviceGroups(two, studio);
    ASSERT_GE(more.size(), 2u);
    EXPECT_EQ(more[more.size() - 2].info.id, "zeta");
    EXPECT_EQ(more.back().info.id, "widget");

    // Away from a Mac the service has a group of its own.
    status::Status plain = snapshot;
    for (auto& m : plain.machines) {
        // Both have to go: isMac accepts a device reading alone, or a list that counts apps.
        m.device.reset();
        m.list.reset();
    }
    // The machine is looked up again in the copy, since studio still refers to the untouched one
    // in snapshot.
    auto notMac = deviceGroups(plain, devtest::machineOf(plain, "studio"));
    EXPECT_EQ(namesOf(group(notMac, "services").things), std::vector<std::string>{"Postgres"});

    // A 10 KB name sorts and groups like any other.
    status::Status longNamed = snapshot;
    Check huge = devtest::checkOf(snapshot, "Postgres");
    huge.name = std::string(10'000, 'z');
    // Down, so it goes to the front with Broken job. Between those two the names decide: B comes
    // before z, which leaves it second, ahead of Helper and the other working things.
    huge.state = HubState::down;
    longNamed.checks.push_back(huge);
    auto withHuge = deviceGroups(longNamed, studio);
    EXPECT_EQ(group(withHuge, "backgroundActivity").things[0].name, "Broken job");
    EXPECT_EQ(group(withHuge, "backgroundActivity").things[1].name, huge.name);
    EXPECT_EQ(tileLine(huge, std::nullopt), "Couldn't check");
}

TEST_F(DeviceGroups_, BackgroundSectionsByWhoMadeThem) {
    auto groups = deviceGroups(snapshot, studio);
    auto sections = group(groups, "backgroundActivity").sections();
    struct Want {
        std::string id;
        std::optional<std::string> title;
        std::vector<std::string> names;
    };
    // Makers are in numeric order, so Maker 2 precedes Maker 10, where plain text order would
    // reverse them. A maker's section id is the word maker, a space and the name, which keeps the
    // bare id maker free for things without one.
    std::vector<Want> want{
        {"yours", "Yours", {"Broken job", "Postgres", "Sync agent", "Velto agent"}},
        {"maker Maker 2", "Maker 2", {"Helper"}},
        {"maker Maker 10", "Maker 10", {"Updater"}},
        {"maker", "Other apps", {"Loose helper"}},
        {"macos", "Part of macOS", {"Spotlight"}},
    };
    ASSERT_EQ(sections.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sections[i].id, want[i].id);
        EXPECT_EQ(sections[i].title, want[i].title) << want[i].id;
        EXPECT_EQ(namesOf(sections[i].things), want[i].names) << want[i].id;
    }
    // Without a maker section the rest has no heading; an empty maker is no maker.
    DeviceGroup loose{group(groups, "backgroundActivity").info, {devtest::checkOf(snapshot, "Loose helper")}};
    loose.things.back().maker = "";
    auto alone = loose.sections();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].id, "maker");
    EXPECT_EQ(alone[0].title, std::nullopt);
    // Any other group is one plain section.
    auto plain = group(groups, "sharing").sections();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].id, "sharing");
    EXPECT_EQ(plain[0].title, std::nullopt);
}

// Each maker's things stay in the group's order however they are spread through it.
TEST_F(DeviceGroups_, AMakersThingsGatherInOrder) {
    auto thing = [](std::string name, JobFrom from, std::optional<std::string> maker) {
        Check c;
        c.name = std::move(name);
        c.from = from;
        c.maker = std::move(maker);
        return c;
    };
    // Maker 10's things stand first, fourth and eighth, yet come out together as b1, b2, b3. The
    // from value outranks the maker, so y and m leave Maker 2 for yours and macos, while app and
    // system jobs share a maker's section. The groups vector is a temporary that lives to the end
    // of this declaration, long enough for info to be read.
    const DeviceGroup background{group(deviceGroups(snapshot, studio), "backgroundActivity").info,
                                 {thing("b1", JobFrom::system, "Maker 10"), thing("a1", JobFrom::app, "Maker 2"),
                                  thing("y", JobFrom::you, "Maker 2"), thing("b2", JobFrom::app, "Maker 10"),
                                  thing("m", JobFrom::macos, "Maker 2"), thing("a2", JobFrom::system, "Maker 2"),
                                  thing("o", JobFrom::app, std::nullopt), thing("b3", JobFrom::app, "Maker 10")}};
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    for (const auto& section : background.sections()) got.emplace_back(section.id, namesOf(section.things));
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::vector<std::string>>>{{"yours", {"y"}},
                                                                                  {"maker Maker 2", {"a1", "a2"}},
                                                                                  {"maker Maker 10", {"b1", "b2", "b3"}},
                                                                                  {"maker", {"o"}},
                                                                                  {"macos", {"m"}}}));
}

TEST_F(DeviceGroups_, SearchIgnoresCaseAccentsAndSurroundingSpace) {
    Check titled = devtest::checkOf(snapshot, "Day One");
    titled.title = "Journal";
    struct Case {
        const char* search;
        std::vector<std::string> found;
    };
    // The hits come from different fields: Updater is found by its maker, Day One by its name or
    // its new title, and Port 22 sshd by Remote Login, the name port 22 is shared under, as its
    // own name has no remote in it.
    std::vector<Case> cases{
        {"remote", {"Port 22 sshd"}},
        {"ECRAN", {"Écran partagé"}},
        {"  maker 10 \n", {"Updater"}},
        {"day one", {"Day One", "Day One at Login"}},
        {"journal", {"Day One"}},
        {"nothing like it", {}},
    };
    std::vector<Check> all = things(snapshot, "studio");
    for (auto& c : all)
        if (c.name == "Day One") c = titled;
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const auto& check : all)
            if (DeviceGroup::matches(check, c.search)) found.push_back(check.name);
        EXPECT_EQ(found, c.found) << c.search;
    }
    // The last one is the ideographic space, which trimming ASCII spaces alone would leave as text
    // to look for.
    for (const char* blank : {"", "   ", "\t\n", "\u3000"})
        for (const auto& check : all) EXPECT_TRUE(DeviceGroup::matches(check, blank));
    // A long name is searched like any other.
    Check longName = titled;
    longName.title = std::string(10'000, 'x') + "needle";
    EXPECT_TRUE(DeviceGroup::matches(longName, "NEEDLE"));
}

TEST_F(DeviceGroups_, TheGroupShown) {
    auto all = deviceGroups(snapshot, studio);
    std::vector<DeviceGroup> groups{group(all, "sharing"), group(all, "ports")};
    using Counts = std::map<std::string, std::int64_t>;
    struct Case {
        const char* what;
        std::optional<std::string> picked;
        std::optional<Counts> counts;
        std::string shown;
    };
    // The pick holds while there are no counts or its own count is above zero. Otherwise a group
    // that counts something is taken: with sharing at 0 and ports at 3, a pick of sharing gives
    // ports. An id missing from the counts doesn't count as something, so ports at 1 without a
    // pick skips sharing. If nothing counts, the pick stands.
    std::vector<Case> cases{
        {"picked, nothing counted", "sharing", std::nullopt, "sharing"},
        {"picked shows nothing", "sharing", Counts{{"sharing", 0}, {"ports", 3}}, "ports"},
        {"picked counts something", "sharing", Counts{{"sharing", 2}, {"ports", 3}}, "sharing"},
        {"a pick no group has", "services", std::nullopt, "sharing"},
        {"no pick", std::nullopt, Counts{{"ports", 1}}, "ports"},
        {"nothing counts", "ports", Counts{{"sharing", 0}}, "ports"},
    };
    for (const auto& c : cases) {
        auto got = shown(groups, c.picked, c.counts);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->info.id, c.shown) << c.what;
    }
    EXPECT_FALSE(shown({}, std::string("sharing"), std::nullopt));
}

TEST_F(DeviceGroups_, TheAdministratorNote) {
    struct Case {
        std::vector<std::string> needsAdmin;
        std::optional<std::string> note;
    };
    // Ids become group titles, unknown ones such as printers are dropped, and the verb follows
    // what is left: two titles need, one needs. If none is left there is no note.
    std::vector<Case> cases{
        {{"login", "jobs"}, "Open at Login and Background App Activity need administrator access on Studio to be listed."},
        {{"jobs", "printers"}, "Background App Activity needs administrator access on Studio to be listed."},
        {{"printers"}, std::nullopt},
        {{}, std::nullopt},
    };
    EXPECT_EQ(adminNote(studio), cases[0].note);
    status::Machine m = studio;
    for (const auto& c : cases) {
        m.list->needsAdmin = c.needsAdmin;
        EXPECT_EQ(adminNote(m), c.note);
    }
    m.list.reset();
    EXPECT_EQ(adminNote(m), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
