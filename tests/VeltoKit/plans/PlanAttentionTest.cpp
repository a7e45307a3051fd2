/*
 * Checks the call that asks which plan items need attention, from the request it sends to the
 * groups, reasons and count it builds. Each test gives a recording hub one canned reply, runs the
 * call to its end and looks at the decoded result. Reading is forgiving inside the reply, where
 * unreadable rows are skipped and missing values are filled in, but the reply as a whole must be a
 * JSON object. The saved fixtures are replayed at the end through the fuzz input function.
 */
#include "VeltoKit/plans/PlanActions.h"

#include <gtest/gtest.h>

#include "fuzz/PlansFuzzInput.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/Fixtures.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// What "plan.attention" gives for a reply text, and the one call it made.
platform::Result<PlanAttention, HubFailure> attentionFor(std::string reply, test::RecordingHub& hub) {
    // The reply is set before the call starts. The hub stays with the caller, who can then ask it
    // which calls were made.
    hub.reply("plan.attention", std::move(reply));
    return test::runToEnd(planAttention(hub));
}

TEST(PlanAttention, IsAskedWithAnEmptyObjectAndTheDefaultTimeLimit) {
    test::RecordingHub hub;
    auto got = attentionFor("{}", hub);
    ASSERT_TRUE(got.ok());
    // An empty object is a valid answer and equals a default PlanAttention, so missing projects
    // are no failure.
    EXPECT_EQ(got.value(), PlanAttention{});
    auto calls = hub.callsOf("plan.attention");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input.dump(), "{}");
    EXPECT_FALSE(calls[0].timeout.has_value());
}

TEST(PlanAttention, CountIsTheHubsOrTheItemsRead) {
    struct Case {
        const char* name;
        std::string reply;
        std::int64_t count;
    };
    // A fragment without its outer braces, so that each row can add its own count key. Group a has
    // two readable items. Group b has three, as item 4 lacks a title. The last group has no
    // project and is skipped along with item 7, so the sum is 2 + 3 = 5.
    const std::string groups =
        R"("projects":[{"project":"a","items":[{"item":{"id":"1","title":"A"}},{"item":{"id":"2","title":"B"}}]},
                       {"project":"b","items":[{"item":{"id":"3","title":"C"}},{"item":{"id":"4"}},
                                               {"item":{"id":"5","title":"E"}},{"item":{"id":"6","title":"F"}}]},
                       {"items":[{"item":{"id":"7","title":"G"}}]}])";
    // A numeric count from the hub wins even against the sum, as 9 does against 5. Anything else
    // in its place means counting the items that were read.
    std::vector<Case> cases{
        {"given, even when it differs", "{" + groups + R"(,"count":9})", 9},
        {"none: the readable items of the readable groups", "{" + groups + "}", 5},
        {"not a number: summed", "{" + groups + R"(,"count":"9"})", 5},
        {"null: summed", "{" + groups + R"(,"count":null})", 5},
        {"projects not a list", R"({"projects":{"project":"a"}})", 0},
    };
    for (const auto& c : cases) {
        test::RecordingHub hub;
        auto got = attentionFor(c.reply, hub);
        ASSERT_TRUE(got.ok()) << c.name;
        EXPECT_EQ(got.value().count, c.count) << c.name;
    }
}

TEST(PlanAttention, ReasonsFallBackToTheItemsOwnThenYours) {
    test::RecordingHub hub;
    // The reason is settled in steps: a known reason in the row, then the item's own, then yours.
    // "later" and 7 are not known reasons, so r takes review and w takes yours from the item. Item
    // o belongs to Ann and has no reason of its own, so it ends at yours. "Review" with a capital
    // is not recognised either. The last row has no item and is skipped.
    auto got = attentionFor(R"({"projects":[{"project":"~/Projects/site-old","items":[
        {"reason":"problem","partName":"Docs","item":{"id":"p","title":"P","kind":"problem","state":"todo","owner":"you"}},
        {"reason":"later","item":{"id":"r","title":"R","kind":"step","state":"review","owner":"you"}},
        {"reason":7,"item":{"id":"w","title":"W","kind":"step","state":"working","owner":"you"}},
        {"item":{"id":"o","title":"O","kind":"step","state":"review","owner":"Ann"}},
        {"reason":"Review","item":{"id":"i","title":"I","kind":"idea","state":"review","owner":"you"}},
        {"reason":"review","partName":4}]}]})",
                            hub);
    ASSERT_TRUE(got.ok());
    // This must stop the test on failure, because the next line binds a reference to the first
    // group.
    ASSERT_EQ(got.value().projects.size(), 1u);
    const auto& group = got.value().projects[0];
    // The id is the whole project path, while the name is made from its last part, with the hyphen
    // turned into a space and the words capitalised.
    EXPECT_EQ(group.id(), "~/Projects/site-old");
    EXPECT_EQ(group.projectName, "Site Old");
    struct Want {
        std::string id;
        AttentionReason reason;
        std::optional<std::string> partName;
    };
    std::vector<Want> want{{"p", AttentionReason::problem, "Docs"},
                           {"r", AttentionReason::review, std::nullopt},
                           {"w", AttentionReason::yours, std::nullopt},
                           {"o", AttentionReason::yours, std::nullopt},
                           {"i", AttentionReason::yours, std::nullopt}};
    // Equal sizes are required before the loop indexes both lists side by side.
    ASSERT_EQ(group.items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(group.items[i].id(), want[i].id);
        EXPECT_EQ(group.items[i].reason, want[i].reason) << want[i].id;
        EXPECT_EQ(group.items[i].partName, want[i].partName) << want[i].id;
    }
    EXPECT_EQ(got.value().count, 5);
}

TEST(PlanAttention, GroupsKeepTheHubsOrderAndNameThemselvesWhenTheHubDoesNot) {
    test::RecordingHub hub;
    auto got = attentionFor(R"({"projects":[{"project":"zeta","projectName":"Zed","items":"none"},
        {"project":"my-tv_app","projectName":3},{"projectName":"No id"},{"project":"alpha"}]})",
                            hub);
    ASSERT_TRUE(got.ok());
    const auto& groups = got.value().projects;
    // Of the four rows, the one with a name but no project is skipped. Having no items, or items
    // that are not a list, does not remove a group.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].projectName, "Zed");
    EXPECT_TRUE(groups[0].items.empty());
    // The numeric name is ignored and one is built from the id. Hyphen and underscore both split
    // words, and "tv" becomes "TV" rather than "Tv".
    EXPECT_EQ(groups[1].projectName, "My TV App");
    // alpha still comes after zeta, so the groups are not sorted by name.
    EXPECT_EQ(groups[2].project, "alpha");
    EXPECT_EQ(groups[2].projectName, "Alpha");
}

TEST(PlanAttention, AReplyThatIsNoObjectFailsWithTheDecodersError) {
    // The last text is cut off and is not JSON at all; the others are valid JSON of the wrong
    // kind. The outcome is the same, and null does not count as an empty answer.
    for (const char* reply : {"[]", "\"plan\"", "null", "{\"projects\":"}) {
        test::RecordingHub hub;
        EXPECT_TRUE(test::failedToDecode(attentionFor(reply, hub))) << reply;
    }
    // An error from the hub itself reaches the caller unchanged and is not turned into a decoding
    // error.
    test::RecordingHub refusing;
    refusing.fail("plan.attention", HubError::server("plan.attention is not on the list"));
    EXPECT_EQ(test::hubErrorOf(test::runToEnd(planAttention(refusing))),
              HubError::server("plan.attention is not on the list"));
}

TEST(PlansFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("plans", fuzz::runPlansInput); }

}  // namespace
}  // namespace velto::kit
