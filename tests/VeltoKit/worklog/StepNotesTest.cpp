/*
 * Checks how a short note is picked out of a bot's text, and how tasks are ordered, cut to the
 * room there is and grouped by plan step. The note cases are a plain table of text and result; the
 * task cases compare ids, so both choice and order are tested.
 */
#include "VeltoKit/worklog/StepNotes.h"

#include <gtest/gtest.h>

using namespace velto::kit;

namespace {

TEST(StepNoteLine, Cases) {
    // Sentences with a hash, path, code, colon or date are passed over, though a number of digits
    // alone is fine. The first usable sentence decides: if it is too long there is no note, even
    // with a short one behind it. Reading stops at the end of the first line that has text, and
    // the result gets a capital and a full stop.
    const struct {
        const char* text;
        const char* note;
    } cases[] = {
        {"Fixed the parser. Tests pass now.", "Fixed the parser."},
        {"Pushed a1b2c3d to main. Done.", nullptr},
        {"See the log. Updated docs.", "Updated docs."},
        {"This first usable sentence is long, 43 chars. Short.", nullptr},
        {"Edited src/app.c. Wrote `x`. Note: later. Shipped it", "Shipped it."},
        {"Merged Today. Wrote 2024-05 notes. Saved work", "Saved work."},
        {"Counted 1234567 rows.", "Counted 1234567 rows."},
        {"\n\n  - cleaned up ; \nsecond line", "Cleaned up."},
        {"\r\nFixed the parser.\r\nMore.", "Fixed the parser."},
        {"\r\r\n", nullptr},
        {"\u2028Fixed the parser\u2028later", "Fixed the parser."},
        {"...", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepNoteLine::line(std::string(c.text)), c.note ? std::optional<std::string>(c.note) : std::nullopt) << c.text;
    EXPECT_EQ(StepNoteLine::line(std::nullopt), std::nullopt);
}

TaskItem task(const char* id, TaskShown shown, std::optional<std::string> planItem = "p") {
    TaskItem t{.id = id, .title = id};
    t.state = shown;
    t.shown = shown;
    t.planItem = std::move(planItem);
    return t;
}

std::vector<std::string> ids(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.id);
    return out;
}

TEST(StepTasks, OrderRoomAndGroups) {
    const StepTasks s({task("w", TaskShown::working()), task("t", TaskShown::todo()), task("d", TaskShown::done()),
                       task("r", TaskShown::review()), task("x", TaskShown::dropped()), task("u", TaskShown::fromRaw("later")),
                       task("t2", TaskShown::todo())},
                      StepTasks::room);
    EXPECT_EQ(ids(s.shown), (std::vector<std::string>{"w", "r"}));
    EXPECT_EQ(ids(s.rest), (std::vector<std::string>{"t", "u", "t2", "d"}));
    EXPECT_EQ(s.more(), 4);
    EXPECT_EQ(s.moreText(), "+4");
    EXPECT_EQ(StepTasks({task("a", TaskShown::todo())}, 0).shown.size(), 0u);
    EXPECT_EQ(StepTasks({task("a", TaskShown::todo())}, 5).moreText(), std::nullopt);

    // The room of 1 holds for each step. A step with nothing but dropped tasks gets no group, nor
    // does a task without a plan item.
    const auto groups = byStep({task("a", TaskShown::todo(), "p1"), task("b", TaskShown::dropped(), "p2"), task("c", TaskShown::working(), std::nullopt),
                                task("d", TaskShown::working(), "p1")},
                               1);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(ids(groups.at("p1").shown), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ids(groups.at("p1").rest), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(StepTasks({task("x", TaskShown::dropped())}, 2).isEmpty());
}

}  // namespace
