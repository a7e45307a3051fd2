/*
 * Checks that projects with steps are ordered by their latest chat, newest first, with those that
 * have no chat at the end.
 */
#include <gtest/gtest.h>

#include "VeltoKit/projects/ProjectOrder.h"

namespace velto::kit {
namespace {

ProjectProgress progress(std::string id, std::int64_t total) {
    ProjectProgress p;
    p.project = std::move(id);
    p.count.total = total;
    return p;
}

Chat chat(std::optional<std::string> project, double at) {
    Chat c;
    c.project = std::move(project);
    c.updatedAt = platform::Date{at};
    return c;
}

TEST(ProjectOrderTest, ByActivity) {
    std::vector<ProjectProgress> projects{progress("quiet", 3), progress("steps-none", 0), progress("old", 2),
                                          progress("new", 1), progress("quiet2", 5)};
    // new wins with its chat at 300 over old at 100, whatever order the chats come in. steps-none
    // has the newest chat of a project but a total of 0, so it is left out.
    std::vector<Chat> chats{chat("old", 100), chat("new", 50), chat("new", 300), chat("steps-none", 999),
                            chat(std::nullopt, 1000), chat("old", 20)};
    std::vector<std::string> order;
    for (const auto& p : byActivity(projects, chats)) order.push_back(p.project);
    EXPECT_EQ(order, (std::vector<std::string>{"new", "old", "quiet", "quiet2"}));
}

}  // namespace
}  // namespace velto::kit
