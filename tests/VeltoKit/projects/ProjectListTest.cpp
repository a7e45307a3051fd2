/*
 * Checks how a project list is worked out from chats, inbox rows and project records: the counts
 * of chats working and asking, the order, filters and groups, the texts on a tile and the grid the
 * tiles sit in. Small builders fill just the fields a test needs, and lists are compared by id, so
 * order and content are checked at once. The sorting test sets the ICU default locale, which is
 * state of the whole process.
 */
#include "VeltoKit/projects/ProjectList.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "VeltoKit/projects/ProjectTiles.h"

namespace velto::kit {
namespace {

using platform::Date;

Chat chat(std::string id, std::string project, Date updated = Date{0}) {
    Chat c;
    c.id = std::move(id);
    c.project = std::move(project);
    c.updatedAt = updated;
    return c;
}

InboxRow row(std::string key, InboxKind kind, std::optional<std::string> chatId, std::optional<std::string> project,
             std::optional<Date> at = std::nullopt) {
    InboxRow r;
    r.key = std::move(key);
    r.kind = kind;
    r.chatId = std::move(chatId);
    r.project = std::move(project);
    r.at = at;
    return r;
}

status::ProjectInfo info(std::string id, std::string name, std::string category = "",
                         std::optional<Date> changed = std::nullopt) {
    status::ProjectInfo p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = std::move(category);
    p.lastChanged = changed;
    return p;
}

std::vector<std::string> ids(const std::vector<status::ProjectInfo>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.id);
    return out;
}

TEST(ProjectAsks, CountOncePerChatAndSkipPlanFiles) {
    std::vector<Chat> chats{chat("c1", "site"), chat("c2", "site")};
    std::vector<ChatAtWork> atWork{ChatAtWork{chats[0], std::nullopt, std::nullopt}};
    std::vector<InboxRow> asks{row("a1", InboxKind::approval, "c1", std::nullopt),
                               row("q1", InboxKind::question, "c2", std::nullopt),
                               row("q2", InboxKind::question, "c2", std::nullopt),
                               row("planfile:x", InboxKind::question, std::nullopt, "site", Date{50}),
                               row("r", InboxKind::review, std::nullopt, "site")};
    // c1 is at work, so its approval adds nothing to asking, and the two questions of c2 make one.
    // The plan file and review rows have no chat and add nothing, which leaves one working and one
    // asking.
    auto nows = ProjectNow::all({"site"}, chats, atWork, asks);
    EXPECT_EQ(nows.at("site").working, 1);
    EXPECT_EQ(nows.at("site").asking, 1);  // the chat at work's approval doesn't count again; c2 counts once
    // Four of the five rows come back, but at most two of them name the project themselves, so the
    // others must be found through the project of their chat.
    auto own = asksIn("site", chats, asks);
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(own.front().key, "planfile:x");  // kept here, newest first
    EXPECT_EQ(ProjectNow{}.status(), StatusWord::resting);
    EXPECT_EQ((ProjectNow{{}, 3, 1}).status(), StatusWord::needsYou);
    EXPECT_EQ(ProjectNow::nothing().lastChat(), std::nullopt);
}

TEST(ProjectList, SortsFiltersAndGroups) {
    // setDefault takes the error code by non-const reference and so needs an lvalue; the temporary
    // unique_ptr owns one until the end of the statement.
    icu::Locale::setDefault(icu::Locale("en_US"), *std::make_unique<UErrorCode>(U_ZERO_ERROR));
    std::vector<status::ProjectInfo> projects{info("p10", "Project 10", "Work", Date{300}),
                                              info("p2", "Project 2", "work", Date{100}),
                                              info("ask", "Asker", "Work", Date{10}),
                                              info("work", "Worker", "", Date{200})};
    std::map<std::string, ProjectNow> nows{{"ask", ProjectNow{{}, 0, 1}}, {"work", ProjectNow{{}, 2, 0}}};
    ProjectFilter all;
    // Digits in names compare as numbers, so Project 2 comes before Project 10.
    EXPECT_EQ(ids(arranged(projects, ProjectSort::name, all, nows, {})), (std::vector<std::string>{"ask", "p2", "p10", "work"}));
    EXPECT_EQ(ids(arranged(projects, ProjectSort::progress, all, nows, {})), (std::vector<std::string>{"ask", "p2", "p10", "work"}));
    // p10 at 3 of 2 leads work at 1 of 2, and projects without a count follow in name order.
    EXPECT_EQ(ids(arranged(projects, ProjectSort::progress, all, nows, {{"work", {1, 2, 0, 0}}, {"p10", {3, 2, 0, 0}}})),
              (std::vector<std::string>{"p10", "work", "ask", "p2"}));
    // Status goes before date: ask changed longest ago but leads because it is asking, and work at
    // 200 passes p10 at 300 because it is working.
    EXPECT_EQ(ids(arranged(projects, ProjectSort::recent, all, nows, {})), (std::vector<std::string>{"ask", "work", "p10", "p2"}));

    // A query of spaces counts as a filter being on, yet it lets all four projects through.
    ProjectFilter blank{std::nullopt, ProjectFilter::Moving::any, "  "};
    EXPECT_TRUE(blank.isOn());
    EXPECT_EQ(arranged(projects, ProjectSort::name, blank, nows, {}).size(), 4u);
    // This filter also takes in projects that are asking: ask has no chat at work and still
    // passes.
    ProjectFilter moving{std::nullopt, ProjectFilter::Moving::working, ""};
    EXPECT_EQ(ids(arranged(projects, ProjectSort::name, moving, nows, {})), (std::vector<std::string>{"ask", "work"}));
    // The category must match exactly, which leaves out p2 in "work", while the query is trimmed
    // and ignores case.
    ProjectFilter query{"Work", ProjectFilter::Moving::any, " project "};
    EXPECT_EQ(ids(arranged(projects, ProjectSort::name, query, nows, {})), (std::vector<std::string>{"p10"}));

    EXPECT_EQ(categories(projects), (std::vector<std::string>{"Work", "work"}));  // equal when case is ignored
    auto groups = grouped(projects, nows);
    std::vector<std::string> names;
    for (const auto& g : groups) names.push_back(g.category);
    EXPECT_EQ(names, (std::vector<std::string>{"", "Work", "work"}));
    EXPECT_EQ(ids(groups[1].projects), (std::vector<std::string>{"ask", "p10"}));
    EXPECT_EQ(projectSortFromRaw("Name"), std::nullopt);
    EXPECT_EQ(ProjectFilter::movingFromRaw("asking"), ProjectFilter::Moving::asking);
}

TEST(ProjectTiles, FactsAndSummaryLine) {
    ProjectTileFacts none(info("p", "P"), ProjectNow{}, PlanCount{0, 0, 0, 0}, Date{1000});
    EXPECT_EQ(none.stepsText, "No plan yet");
    EXPECT_FALSE(none.fraction);
    EXPECT_FALSE(none.lastChange);
    // 12 of 10 caps the fraction at 1.0, but the text keeps the real numbers.
    ProjectTileFacts over(info("p", "P", "", Date{10}), ProjectNow{{chat("c", "p", Date{900})}, 2, 1}, PlanCount{12, 10, 0, 0},
                          Date{1000});
    EXPECT_EQ(over.fraction, 1.0);
    EXPECT_EQ(over.stepsText, "12 of 10 steps");
    EXPECT_EQ(over.status, StatusWord::needsYou);
    EXPECT_TRUE(over.lastChange);
    EXPECT_EQ(ProjectSummaryLine::line(PlanCount{0, 4, 0, 0}, 1, 0), "1 step in progress, 0 of 4 done");
    EXPECT_EQ(ProjectSummaryLine::line(PlanCount{3, 10, 0, 0}, 2, 1), "2 steps in progress, 1 to review, 3 of 10 done");
    EXPECT_EQ(ProjectSummaryLine::line(std::nullopt, 1, 1), std::nullopt);
}

TEST(TileGridPlan, Make) {
    struct Case {
        double width, minTile, gap;
        std::optional<FoldRegion> fold;
        TileGridPlan plan;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The width is split into two sides around a middle gap. Without a fold a side is (1000 - 10)
    // / 2 = 495, which fits two tiles, each (495 - 10) / 2 = 242.5 wide. A fold 40 wide makes the
    // middle gap 40 + 2 * 10 = 60, so a side is 470 and a tile 230.
    std::vector<Case> cases{
        {1000, 200, 10, std::nullopt, {2, 242.5, 10}},
        {1000, 200, 10, FoldRegion{480, 520, true}, {2, 230, 60}},
        {1000, 200, 10, FoldRegion{990, 1010, true}, {2, 242.5, 10}},  // its middle at the edge
        {1000, 200, 10, FoldRegion{500, 500, false}, {2, 242.5, 10}},
        {0.5, 200, 10, std::nullopt, {1, 1, 10}},
        {1000, 0, 0, std::nullopt, {1, 500, 0}},
        {1000, -15, 10, std::nullopt, {1, 495, 10}},
    };
    for (const auto& c : cases) {
        auto plan = TileGridPlan::make(c.width, c.minTile, c.gap, c.fold);
        EXPECT_EQ(plan.perSide, c.plan.perSide) << c.width << " " << c.minTile;
        EXPECT_DOUBLE_EQ(plan.tileWidth, c.plan.tileWidth) << c.width << " " << c.minTile;
        EXPECT_DOUBLE_EQ(plan.middleGap, c.plan.middleGap) << c.width << " " << c.minTile;
    }
    // NaN and a quotient that overflows to infinity both end at one tile a side; converting either
    // straight to an integer is undefined behaviour.
    EXPECT_EQ(TileGridPlan::make(nan, 200, 10, std::nullopt).perSide, 1);
    EXPECT_EQ(TileGridPlan::make(1e300, 1e-300, 0, std::nullopt).perSide, 1);
    // Two tiles a side make four to a row, so seven items split into 4 and 3.
    auto rows = TileGridPlan{2, 1, 1}.rows(std::vector<int>{1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size(), 3u);
}

}  // namespace
}  // namespace velto::kit
