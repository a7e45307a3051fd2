/*
 * Checks how one task is read from JSON and how its title is shortened for display. Reading is
 * strict about the title and lenient about the other fields tried here, which fall back to a
 * default of their own. What the task says about itself, such as whose it is and whether it waits
 * for you, is then worked out from those fields. Shortening cuts at a word and tidies the end
 * before it adds an ellipsis.
 */
#include "VeltoKit/inbox/TaskItem.h"

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"

using namespace velto;
using namespace velto::kit;

namespace {

// Goes through the platform's decoder, and turns a refusal into an empty optional so that the
// tests can compare plainly.
std::optional<TaskItem> task(std::string_view json) {
    auto t = platform::json::decodeWith<TaskItem>(json, [](const platform::json::Obj& o) { return TaskItem::read(o); });
    if (!t) return std::nullopt;
    return t.value();
}

TEST(TaskItem, ReadsLeniently) {
    const auto bare = task(R"({"id":"t1","title":"Fix"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->owner, "you");
    EXPECT_EQ(bare->state, TaskShown());
    EXPECT_EQ(bare->shown.word(), "To do");
    EXPECT_TRUE(bare->chats.empty());
    EXPECT_EQ(bare->rounds, 0);
    EXPECT_TRUE(bare->isYours());
    EXPECT_EQ(bare->bot(), std::nullopt);
    EXPECT_TRUE(bare->isPersonal());
    // Without a title there is no task at all.
    EXPECT_FALSE(task(R"({"id":"t1"})"));

    // Each odd field is dealt with alone. One number among the chats empties the whole list; "a"
    // isn't kept.
    const auto odd = task(R"({"id":"t","title":"x","state":"Done","rounds":"3","chats":["a",1],"createdAt":"yesterday","owner":"","shown":5})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->state.kind(), TaskShown::Case::unknown);
    // An unknown state keeps its text, so nothing is lost when it is written out again.
    EXPECT_EQ(odd->state.rawValue(), "Done");
    // The shown state has the wrong type here, so it follows the state.
    EXPECT_EQ(odd->shown, odd->state);
    EXPECT_EQ(odd->rounds, 0);
    EXPECT_TRUE(odd->chats.empty());
    EXPECT_EQ(odd->createdAt, std::nullopt);
    // An empty owner isn't replaced by "you": the task counts as a bot's.
    EXPECT_FALSE(odd->isYours());
    ASSERT_TRUE(odd->bot());

    const auto review = task(R"({"id":"t","title":"x","state":"review","shown":"working","reviewer":"you","planItem":"p1"})");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->state, TaskShown::review());
    EXPECT_EQ(review->shown, TaskShown::working());
    // What is shown decides: the state is review and the reviewer is you, but it shows as working,
    // so it doesn't wait. Without a shown state, as in the next task, it does.
    EXPECT_FALSE(review->waitsForYou());
    EXPECT_FALSE(review->isPersonal());
    const auto waits = task(R"({"id":"t","title":"x","state":"review","reviewer":"you"})");
    EXPECT_TRUE(waits->waitsForYou());
    // The reviewer is compared with "you" exactly, capitals included.
    EXPECT_FALSE(task(R"({"id":"t","title":"x","state":"review","reviewer":"You"})")->waitsForYou());
}

TEST(TaskItem, ShortTitles) {
    TaskItem t{.id = "t", .title = "  Write the quarterly report for the board "};
    // The blanks around the title go first. "Write the quarterly" is 19 characters, so it fits in
    // 20 and the next word doesn't.
    EXPECT_EQ(t.shortTitle(20), "Write the quarterly…");
    // A limit too small for even the first word gives the whole trimmed title, not a lone
    // ellipsis.
    EXPECT_EQ(t.shortTitle(1), "Write the quarterly report for the board");
    t.title = "Exactly twenty chars";
    // Exactly 20 characters, so the limit is inclusive and no ellipsis is added.
    EXPECT_EQ(t.shortTitle(20), "Exactly twenty chars");
    t.title = "Ship it, then celebrate";
    // The words that fit are "Ship it,", and the comma goes before the ellipsis is put on.
    EXPECT_EQ(t.shortTitle(10), "Ship it…");
    // Punctuation is Unicode's: dashes, ellipses and closing quotes go, with the blanks between.
    t.title = "Refactor—then tidy the rest";
    EXPECT_EQ(t.shortTitle(10), "Refactor…");
    t.title = "«Plan» \u2026\u00a0next steps for the team";
    // The opening quote goes as well, and the non-breaking space counts as a blank.
    EXPECT_EQ(t.shortTitle(10), "Plan…");
}

}  // namespace
