/*
 * Tests the project widget from the picker to the drawn tree. A pick travels as an identifier:
 * ProjectQuery turns it into an entity, ProjectProvider puts that on each timeline entry, and
 * shownProject looks it up among the rows of the entry's read. The small family draws that one
 * project, while the medium and large ones list the first rows and take no notice of the pick. The
 * view tests build their entries by hand around projectT0, so an entry grows old just by a later
 * date.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoMacWidgets/ProjectPicker.h"
#include "VeltoMacWidgets/ProjectWidget.h"
#include "tests/VeltoMacWidgets/WidgetRig.h"

namespace velto::widgets {
namespace {

using platform::Date;
using platform::Duration;
using platform::WidgetFamily;

const Date projectT0{800000000};

ui::Node drawn(const ProjectsEntry& entry, WidgetFamily family) {
    return test::drawWidget(ui::view(ProjectWidgetView{entry, std::nullopt}), family);
}

// The read is always a successful one made at projectT0, and only the entry's date can differ. A
// test of a failed read builds its entry itself.
ProjectsEntry entryOf(std::vector<ProjectRow> rows, std::optional<ProjectEntity> picked = std::nullopt, Date date = projectT0) {
    return ProjectsEntry{date, {std::move(rows), projectT0, false, std::nullopt}, std::move(picked)};
}

// Row i has i of 4 steps done, so a long list also holds rows past their total, such as 5 of 4 for
// p5.
std::vector<ProjectRow> rows(int n) {
    std::vector<ProjectRow> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"p" + std::to_string(i), "Project " + std::to_string(i), i, 4, ProjectBusy::working});
    return out;
}

// The entities are made without a rig or a hub, the name worked out from the identifier, so a
// saved pick can be restored when no hub answers. Each identifier gives one entity, and repeated
// ones aren't merged.
TEST(ProjectPickerTest, EntitiesFromTheirIdentifiersAlone) {
    EXPECT_EQ(ProjectQuery::entities({}), std::vector<ProjectEntity>{});
    auto one = ProjectQuery::entities({"Home/tv-control"});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, "Home/tv-control");
    EXPECT_EQ(one[0].name, kit::projectName("Home/tv-control"));
    EXPECT_EQ(ProjectQuery::entities({"a", "a"}).size(), 2u);
}

TEST(ProjectPickerTest, SuggestionsInTheHubsOrderOrNoneWithoutAHub) {
    test::WidgetRig lonely;
    auto none = lonely.hub();
    ProjectQuery nothing(*none);
    auto empty = test::runOnLoop(lonely.loop, nothing.suggestedEntities());
    // No hub counts as a success with an empty list, unlike the reply with status 500 at the end,
    // which gives an error. The picker can thus tell having nothing to offer from a failed read.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().empty());

    test::ReadRig rig;
    ProjectQuery query(*rig.builtIn);
    auto found = test::runOnLoop(rig.loop, query.suggestedEntities());
    ASSERT_TRUE(found);
    std::vector<std::string> ids, names;
    for (const auto& e : found.value()) {
        ids.push_back(e.id);
        names.push_back(e.name);
    }
    // This order isn't alphabetical, so sorting the suggestions anywhere on the way would break
    // the test.
    EXPECT_EQ(ids, (std::vector<std::string>{"Money/finance", "Work/velto", "Home/tv-control"}));
    EXPECT_EQ(names, (std::vector<std::string>{kit::projectName("Money/finance"), kit::projectName("Work/velto"),
                                               kit::projectName("Home/tv-control")}));
    // The same query object is used again and must fail now, which shows that it asks the hub each
    // time and doesn't fall back on its earlier answer.
    rig.fake.reply("POST", "/api/v1/actions/plan.overview", 500, R"({"error":"broken"})");
    EXPECT_FALSE(test::runOnLoop(rig.loop, query.suggestedEntities()));
}

TEST(ProjectTimelineTest, ShownProject) {
    // Rows a and b share a name on purpose, so only the id can tell them apart.
    const ProjectRow a{"a", "Same", 1, 2, std::nullopt}, b{"b", "Same", 2, 2, std::nullopt}, upper{"Home/TV", "TV", 0, 1, std::nullopt};
    struct Case {
        const char* name;
        // No value means that there is nothing from a read at all, an empty list that the read
        // found no projects. Neither has a project to show. A pick that matches no row gives none
        // as well, never the first row, which would pass another project's progress off as the
        // picked one's.
        std::optional<std::vector<ProjectRow>> rows;
        std::optional<ProjectEntity> picked;
        std::optional<ProjectRow> shown;
    } cases[] = {
        {"nothing picked: the first", std::vector{a, b}, std::nullopt, a},
        {"picked by id, not by name", std::vector{a, b}, ProjectEntity{"b", "Same"}, b},
        {"letter case counts", std::vector{upper}, ProjectEntity{"Home/tv", "TV"}, std::nullopt},
        {"gone: no other row", std::vector{a, b}, ProjectEntity{"c", "C"}, std::nullopt},
        {"no rows", std::vector<ProjectRow>{}, std::nullopt, std::nullopt},
        {"no value", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        ProjectsEntry entry{projectT0, {c.rows, projectT0, false, std::nullopt}, c.picked};
        EXPECT_EQ(entry.shownProject(), c.shown) << c.name;
    }
}

TEST(ProjectTimelineTest, ThirteenEntriesEachWithThePick) {
    test::ReadRig rig;
    ProjectProvider provider(rig.context());
    PickProject pick{ProjectQuery::entities({"Work/velto"}).front()};
    auto timeline = test::runOnLoop(rig.loop, provider.timeline(pick, {WidgetFamily::systemSmall, false}));
    ASSERT_EQ(timeline.entries.size(), 13u);
    EXPECT_EQ(timeline.entries.front().date, rig.clock.now());
    EXPECT_EQ(timeline.entries.back().date, rig.clock.now() + Duration(10800));
    for (const auto& e : timeline.entries) {
        EXPECT_EQ(e.picked, pick.project);
        EXPECT_EQ(e.read, timeline.entries.front().read);
    }
    EXPECT_EQ(timeline.policy, platform::TimelineReloadPolicy::after(rig.clock.now() + Duration(900)));
    // The hub lists Money/finance first, so getting Work/velto shows that the pick decided and not
    // the fallback to the first row.
    EXPECT_EQ(timeline.entries.front().shownProject()->id, "Work/velto");
    // An unset pick reaches the entries as none.
    auto unset = test::runOnLoop(rig.loop, provider.timeline(PickProject{}, {WidgetFamily::systemSmall, false}));
    EXPECT_FALSE(unset.entries.front().picked);

    // The two timelines above have already sent requests; without this the check that the preview
    // sends none would fail.
    rig.fake.clearSeen();
    auto preview = test::runOnLoop(rig.loop, provider.snapshot(pick, {WidgetFamily::systemMedium, true}));
    EXPECT_TRUE(rig.fake.seen().empty());
    EXPECT_EQ(preview.read.value, ProjectProvider::samples());
    // A preview drops the pick even though one is passed in. Kept, it would be looked up among the
    // sample rows, where a project of the user's needn't be found.
    EXPECT_FALSE(preview.picked);
    EXPECT_EQ(provider.placeholder().read.value, (std::vector<ProjectRow>{{"a", "Project", 0, 1, std::nullopt}}));
}

// Nothing is installed in this rig, so the read ends with a message and no rows. Each family then
// shows the header and the message, and the small one too opens the projects page, having no
// project to open.
TEST(ProjectTimelineTest, WithoutAHubThirteenEntriesWithTheMessage) {
    test::WidgetRig rig;
    auto hub = rig.hub();
    ProjectProvider provider(WidgetReadContext{*hub, *rig.standard, std::nullopt, rig.clock});
    auto timeline = test::runOnLoop(rig.loop, provider.timeline(PickProject{}, {WidgetFamily::systemLarge, false}));
    ASSERT_EQ(timeline.entries.size(), 13u);
    for (const auto& e : timeline.entries) EXPECT_EQ(e.read.message, "The widget can't find a Velto on this computer");
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        ui::Node tree = drawn(timeline.entries[0], family);
        EXPECT_EQ(ui::texts(tree), (std::vector<std::string>{"PROJECTS", "The widget can't find a Velto on this computer"}));
        EXPECT_EQ(platform::markOf(tree, platform::widgetURLMark), "velto://page/projects");
    }
}

TEST(ProjectViewTest, SmallShowsOneProjectAndOpensIt) {
    auto entry = entryOf({{"Home/tv-control", "TV Control", 3, 4, ProjectBusy::working}});
    ui::Node tree = drawn(entry, WidgetFamily::systemSmall);
    // 3 of 4 gives 75%. A fresh read has no header in the small family; the whole list of texts is
    // compared, so an extra one would fail here.
    EXPECT_EQ(ui::texts(tree), (std::vector<std::string>{"75%", "TV Control", "3 of 4", "Working"}));
    auto rings = madeBy(tree, "ProgressRing");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(ui::property(*rings[0], "frame"), "width:60,height:60");
    EXPECT_EQ(platform::markOf(tree, platform::widgetURLMark), projectLink("Home/tv-control"));
    // The line above compares the link with projectLink's own result, so this one pins the form of
    // the link itself.
    EXPECT_TRUE(projectLink("Home/tv-control")->starts_with("velto://project/"));

    // Stale: the header with the read's time, and every tag says it wasn't checked.
    entry.date = projectT0 + Duration(2701);
    // 2701 s is one second past the limit and 45 whole minutes. The row still says working, but a
    // stale entry can't vouch for that, so "Not checked" takes its place.
    ui::Node stale = drawn(entry, WidgetFamily::systemSmall);
    EXPECT_EQ(ui::texts(stale), (std::vector<std::string>{"PROJECTS", "45m ago", "75%", "TV Control", "3 of 4", "Not checked"}));
    // Exactly 2700 s still counts as fresh, the same limit as in the plan limits widget.
    entry.date = projectT0 + Duration(2700);
    EXPECT_FALSE(ui::hasText(drawn(entry, WidgetFamily::systemSmall), "PROJECTS"));
}

TEST(ProjectViewTest, RingsAndPercentsAtTheEdges) {
    // A total of 0 must give 0 and not a division by zero, and 5 of 4 is held at a full ring and
    // 100%. 1 of 3 is 0.333333 in the tree and rounds to 33%.
    struct Case {
        std::int64_t done, total;
        const char* value;
        const char* percent;
    } cases[] = {{0, 0, "0", "0%"}, {5, 4, "1", "100%"}, {1, 3, "0.333333", "33%"}, {0, 8, "0", "0%"}};
    for (const auto& c : cases) {
        ui::Node tree = drawn(entryOf({{"a", "A", c.done, c.total, std::nullopt}}), WidgetFamily::systemSmall);
        EXPECT_EQ(ui::property(*madeBy(tree, "ProgressRing").at(0), "value"), c.value);
        EXPECT_TRUE(ui::hasText(tree, c.percent)) << c.percent;
    }
}

TEST(ProjectViewTest, MediumAndLargeListTheFirstProjectsEachWithItsLink) {
    // The picked p6 is the seventh row, beyond what either family lists, so it would only turn up
    // if the pick had a say.
    auto entry = entryOf(rows(7), ProjectEntity{"p6", "Project 6"});
    struct Case {
        WidgetFamily family;
        std::size_t lines;
        const char* ring;
    } cases[] = {{WidgetFamily::systemMedium, 3, "width:28,height:28"}, {WidgetFamily::systemLarge, 6, "width:34,height:34"}};
    for (const auto& c : cases) {
        ui::Node tree = drawn(entry, c.family);
        auto lines = madeBy(tree, "ProjectLine");
        ASSERT_EQ(lines.size(), c.lines);
        for (const auto* ring : madeBy(tree, "ProgressRing")) EXPECT_EQ(ui::property(*ring, "frame"), c.ring);
        auto links = ui::findAll(tree, [](const ui::Node& n) { return ui::property(n, "mark.link").has_value(); });
        // As many links as lines: each line opens its own project, and nothing else in the tree
        // has a link of this kind. A tap elsewhere follows the widget's own link to the projects
        // page.
        ASSERT_EQ(links.size(), c.lines);
        for (std::size_t i = 0; i < c.lines; ++i) {
            EXPECT_EQ(ui::property(*links[i], "mark.link"), projectLink("p" + std::to_string(i)));
            EXPECT_TRUE(ui::hasText(*links[i], "Project " + std::to_string(i)));
        }
        EXPECT_FALSE(ui::hasText(tree, "Project 6"));  // the pick plays no part here
        EXPECT_EQ(platform::markOf(tree, platform::widgetURLMark), "velto://page/projects");
        EXPECT_TRUE(ui::hasText(tree, "PROJECTS"));
    }
    // Five rows are fewer than the six that fit, so five lines are drawn and none is made up to
    // fill the space.
    auto five = entryOf(rows(5));
    EXPECT_EQ(madeBy(drawn(five, WidgetFamily::systemLarge), "ProjectLine").size(), 5u);
}

TEST(ProjectViewTest, WhatShowsInsteadOfProjects) {
    // The picked project isn't among the rows. The message uses the name kept in the pick, as
    // there is no row to take one from, and the link goes to the projects page.
    ui::Node gone = drawn(entryOf(rows(2), ProjectEntity{"Home/tv-control", "TV Control"}), WidgetFamily::systemSmall);
    EXPECT_EQ(ui::texts(gone), (std::vector<std::string>{"No plan for TV Control yet"}));
    EXPECT_EQ(platform::markOf(gone, platform::widgetURLMark), "velto://page/projects");
    // An empty list is a good read, so the small family shows this message without the header that
    // it puts above a read's error message.
    EXPECT_EQ(ui::texts(drawn(entryOf({}), WidgetFamily::systemSmall)), (std::vector<std::string>{"No project has a plan yet"}));
    EXPECT_EQ(ui::texts(drawn(entryOf({}), WidgetFamily::systemMedium)),
              (std::vector<std::string>{"PROJECTS", "No project has a plan yet"}));
    // A failed read with its saved copy: the header with the copy's time on every family.
    ProjectsEntry saved{projectT0 + Duration(120), {rows(1), projectT0, true, std::nullopt}, std::nullopt};
    // The entry is only 120 s old, far below the 2700 s limit, so it is the failure that brings
    // out the header, the age and the "Not checked" tags.
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        ui::Node tree = drawn(saved, family);
        EXPECT_TRUE(ui::hasText(tree, "PROJECTS"));
        EXPECT_TRUE(ui::hasText(tree, "2m ago"));
        EXPECT_TRUE(ui::hasText(tree, "Not checked"));
    }
}

}  // namespace
}  // namespace velto::widgets
