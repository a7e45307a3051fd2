/*
 * Checks the rules behind the project chat panel without drawing anything: whether it opens, how
 * wide it may be, which chat it shows, and how to step through images. Each rule is a plain
 * function of its inputs, so the tests are mostly tables that centre on limits, ties and unusable
 * values.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "VeltoKit/projects/ProjectChatPanel.h"

namespace velto::kit {
namespace {

TEST(ProjectChatPanel, Setting) {
    struct Case {
        std::optional<std::string> stored;
        ProjectChatPanelSetting setting;
    };
    // Matching is exact, so "Open" falls back to remember, while "true" and "false" are accepted
    // as open and closed. Unlike this reader, fromRaw gives nullopt for a value it doesn't know.
    for (const auto& c : std::vector<Case>{{std::nullopt, ProjectChatPanelSetting::remember},
                                           {"", ProjectChatPanelSetting::remember},
                                           {"Open", ProjectChatPanelSetting::remember},
                                           {"true", ProjectChatPanelSetting::open},
                                           {"false", ProjectChatPanelSetting::closed},
                                           {"closed", ProjectChatPanelSetting::closed}})
        EXPECT_EQ(ProjectChatPanelSetting::stored(c.stored), c.setting) << c.stored.value_or("(none)");
    EXPECT_FALSE(ProjectChatPanelSetting(ProjectChatPanelSetting::standard).opensShown(false));
    // Open and closed settle the matter whatever the argument says.
    EXPECT_TRUE(ProjectChatPanelSetting(ProjectChatPanelSetting::open).opensShown(false));
    EXPECT_FALSE(ProjectChatPanelSetting(ProjectChatPanelSetting::closed).opensShown(true));
    EXPECT_EQ(ProjectChatPanelSetting::fromRaw("Closed"), std::nullopt);
    EXPECT_EQ(ProjectChatPanelSetting(ProjectChatPanelSetting::remember).title(), "Remember");
}

TEST(ProjectChatPanel, Widths) {
    using L = ProjectChatPanelLayout;
    struct Case {
        double saved;
        double total;
        std::optional<double> width;
    };
    // Below 800 in total there is no panel. A saved width of zero or less means the default, a
    // third of the total: 1200 gives 400. The result is then kept between 320 and the maximum, so
    // 100 rises to 320 and 1000 in 1200 drops to 720.
    for (auto c : std::initializer_list<Case>{{500, 799.5, std::nullopt},
                                              {0, 800, 320},
                                              {700, 800, 320},
                                              {1000, 1200, 720},
                                              {100, 1200, 320},
                                              {0, 1200, 400},
                                              {-5, 3000, 1000},
                                              {1500, 3000, 1500}})
        EXPECT_EQ(L::width(c.saved, c.total), c.width) << c.saved << " in " << c.total;
    // These maxima match the smaller of the total less 480 and 60 percent of the total: 800 - 480
    // = 320, and 3000 * 0.6 = 1800.
    EXPECT_EQ(L::maxPanel(800), 320);
    EXPECT_EQ(L::maxPanel(1200), 720);
    EXPECT_EQ(L::maxPanel(3000), 1800);
    EXPECT_EQ(L::defaultWidth(3000), 1000);
    // Sizes that can't be laid out must still give a finite width, so they all end at the minimum.
    for (double odd : {0.0, -100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(L::defaultWidth(odd), L::minPanel) << odd;
        EXPECT_EQ(L::clamp(0, odd), L::minPanel) << odd;
    }
}

Chat chatOf(std::string id, std::optional<std::string> project, double updated) {
    Chat c;
    c.id = std::move(id);
    c.project = std::move(project);
    c.updatedAt = platform::Date{updated};
    return c;
}

TEST(ProjectChatPanel, PickAndMenu) {
    // Chats c and d tie at 30 and the earlier one in the list wins. Chat e is the newest but has
    // no project, so it must never be offered for p.
    const std::vector<Chat> chats{chatOf("a", "p", 10), chatOf("b", "q", 50), chatOf("c", "p", 30),
                                  chatOf("d", "p", 30), chatOf("e", std::nullopt, 90)};
    // The preferred chat b belongs to q, so the newest chat of p is used. Below, a is accepted
    // although it is the oldest, because it does belong to p.
    EXPECT_EQ(ProjectChatPick::chat(chats, "p", "b"), "c");
    EXPECT_EQ(ProjectChatPick::chat(chats, "p", "a"), "a");
    EXPECT_EQ(ProjectChatPick::chat(chats, "p", std::nullopt), "c");
    EXPECT_EQ(ProjectChatPick::chat(chats, "none", std::nullopt), std::nullopt);
    std::vector<std::string> menu;
    for (const auto& c : ProjectChatPick::menu(chats, "p")) menu.push_back(c.id);
    EXPECT_EQ(menu, (std::vector<std::string>{"c", "d", "a"}));
}

TEST(ProjectChatPanel, ImageSteps) {
    // The repeated "a" shows that the first match counts: two steps on from index 0 reach index 2,
    // which is "a" again. Stepping past either end gives nothing and doesn't wrap around.
    const std::vector<std::string> ids{"a", "b", "a", "c", "d"};
    EXPECT_EQ(ProjectImageStep::neighbor("a", ids, -1), std::nullopt);
    EXPECT_EQ(ProjectImageStep::neighbor("d", ids, 1), std::nullopt);
    EXPECT_EQ(ProjectImageStep::neighbor("b", ids, 0), "b");
    EXPECT_EQ(ProjectImageStep::neighbor("a", ids, 2), "a");
    EXPECT_EQ(ProjectImageStep::neighbor("x", ids, 0), std::nullopt);
    EXPECT_EQ(ProjectImageStep::position("b", ids), "2 of 5");
    EXPECT_EQ(ProjectImageStep::position("only", {"only"}), "1 of 1");
    EXPECT_EQ(ProjectImageStep::position("x", ids), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
