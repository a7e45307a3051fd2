/*
 * Drives the model behind the list of bot tools, with a scripted hub and a clock moved by hand.
 * The fixture reads the list once, so each test starts with two tools and one list call already
 * counted. A pick shows at once, goes to the hub as a save, and ends only when the clock has moved
 * on far enough for the slow answer. A good answer replaces the tool and reads the list again; a
 * failed one drops the pick and leaves a problem. Picks and problems share one key, made from the
 * action and, where given, the bot.
 */
#include "VeltoKit/bots/BotToolsModel.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/bots/BotsTesting.h"
#include "tests/support/SequenceFaults.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using bots_testing::CountedIds;
using bots_testing::QueuedHub;

// The first tool asks first in general but is allowed for Scout, so general and per-bot picks
// start from different levels. The second can't be allowed, which gives the tests a pick that must
// be turned down.
const std::string listText =
    R"({"tools":[{"action":"chat.read","title":"Read chats","level":"ask","canAllow":true,"canAsk":true,)"
    R"("bots":[{"bot":"Scout","level":"allow"}]},{"action":"task.add","level":"ask","canAllow":false}]})";

// Leaves out "bots" on purpose for the tests: once this reply takes the tool's place, Scout's own
// level is gone, which shows that the whole tool was replaced and not just its level.
std::string savedTool(const std::string& level) {
    return R"({"action":"chat.read","title":"Read chats","level":")" + level + R"(","canAllow":true,"canAsk":true})";
}

// The order of the members matters. Each is built from ones above it, and they are destroyed in
// reverse, so the model goes before the hub, signals, clock and loop.
struct BotToolsModelTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{0}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<QueuedHub> hub = std::make_shared<QueuedHub>(clock);
    CountedIds ids;
    std::shared_ptr<BotToolsModel> model = BotToolsModel::create(context, hub, nullptr, std::ref(ids));

    BotToolsModelTest() {
        hub->reply("tool.level.list", listText);
        // Saves are answered late, so a test can look at the model between sending and answer;
        // answer() moves the clock past the delay.
        hub->slow = {"tool.level.save"};
        readList();
    }
    void readList() {
        auto task = platform::spawn(loop, model->list->refresh());
        loop.runUntilIdle();
    }
    // Looks the tool up again on each call, so the same expression gives the old tool before a
    // save and the new one after it.
    const BotTool& chatRead() const { return model->list->value()->tools.at(0); }
    void answer() {
        clock.advance(1s);
        loop.runUntilIdle();
    }
};

TEST_F(BotToolsModelTest, TheListIsReadEveryMinuteAndFailsWithoutAHub) {
    EXPECT_EQ(model->list->wait(), platform::Duration(60));
    ASSERT_TRUE(model->list->value());
    EXPECT_EQ(model->list->value()->tools.size(), 2u);

    // A model without a hub fails both ways: the read leaves a problem on the list, and a pick
    // leaves one under its key and doesn't stay pending. The tool comes from the other model,
    // since this one never got a list.
    auto lonely = BotToolsModel::create(context, nullptr);
    auto task = platform::spawn(loop, lonely->list->refresh());
    loop.runUntilIdle();
    ASSERT_TRUE(lonely->list->state().problem());
    lonely->pick(BotToolLevel::allow(), chatRead());
    loop.runUntilIdle();
    EXPECT_EQ(lonely->problems().at("chat.read"), failureDescription(HubFailure(HubError::notJoined())));
    EXPECT_TRUE(lonely->picking().empty());
}

// Four reasons to send nothing, in order: the level is already set, Scout already has it with case
// ignored, the tool can't be allowed, and the level isn't a known one.
TEST_F(BotToolsModelTest, PicksThatChangeNothingSendNothing) {
    model->pick(BotToolLevel::ask(), chatRead());
    model->pick(BotToolLevel::allow(), chatRead(), "scout");
    model->pick(BotToolLevel::allow(), model->list->value()->tools.at(1));
    model->pick(BotToolLevel::fromRaw("sometimes"), chatRead());
    loop.runUntilIdle();
    EXPECT_TRUE(hub->callsOf("tool.level.save").empty());
    EXPECT_TRUE(model->picking().empty());
}

TEST_F(BotToolsModelTest, ASavedPickReplacesTheTool) {
    hub->reply("tool.level.save", savedTool("allow"));
    model->pick(BotToolLevel::allow(), chatRead());
    EXPECT_EQ(model->level(chatRead()), BotToolLevel::allow()) << "shown at once";
    loop.runUntilIdle();
    EXPECT_EQ(hub->sent("tool.level.save"),
              std::vector<std::string>{R"({"action":"chat.read","level":"allow","clientId":"id-1"})"});
    // The read after the save is made to fail, so the new level below can only come from the
    // save's own answer.
    hub->fail("tool.level.list", HubError::unreachable());
    answer();
    EXPECT_TRUE(model->picking().empty());
    EXPECT_EQ(chatRead().level, BotToolLevel::allow()) << "the saved tool took its place";
    EXPECT_EQ(chatRead().bots.size(), 0u);
    EXPECT_EQ(hub->callsOf("tool.level.list").size(), 2u) << "read again after the save";
}

// A refusal is a clear answer, so the next pick is a new request, "id-2". After an unreachable hub
// nobody knows whether the save arrived, so picking the same level again repeats "id-2".
TEST_F(BotToolsModelTest, RetriesAfterARefusalGetANewIdAfterATimeOutTheSame) {
    hub->fail("tool.level.save", HubError::server("Not allowed."));
    model->pick(BotToolLevel::allow(), chatRead());
    answer();
    EXPECT_EQ(model->problems().at("chat.read"), failureDescription(HubFailure(HubError::server("Not allowed."))));
    EXPECT_EQ(model->level(chatRead()), BotToolLevel::ask()) << "the pick goes back";
    hub->fail("tool.level.save", HubError::unreachable());
    model->pick(BotToolLevel::allow(), chatRead());
    // The new pick clears the old problem right away, before any answer.
    EXPECT_FALSE(model->problems().contains("chat.read"));
    answer();
    EXPECT_EQ(model->problems().at("chat.read"),
              "Couldn't tell whether it changed. " + failureDescription(HubFailure(HubError::unreachable())));
    model->pick(BotToolLevel::allow(), chatRead());
    answer();
    EXPECT_EQ(hub->clientIds("tool.level.save"), (std::vector<std::string>{"id-1", "id-2", "id-2"}));
}

TEST_F(BotToolsModelTest, ANewerPickOutlivesAnOlderSave) {
    // Answers are used in order: "allow" for the first save and "off" for the second. The picks
    // are half a second apart, so after one second only the first has been answered.
    hub->queued["tool.level.save"] = {savedTool("allow"), savedTool("off")};
    model->pick(BotToolLevel::allow(), chatRead());
    loop.runUntilIdle();
    clock.advance(0.5s);
    model->pick(BotToolLevel::off(), chatRead());
    clock.advance(0.5s);
    loop.runUntilIdle();
    EXPECT_EQ(model->picking().at("chat.read"), BotToolLevel::off()) << "the first save leaves the newer pick";
    EXPECT_EQ(model->level(chatRead()), BotToolLevel::off());
    answer();
    EXPECT_TRUE(model->picking().empty());
    EXPECT_EQ(hub->clientIds("tool.level.save"), (std::vector<std::string>{"id-1", "id-2"}));
}

// The key puts the bot in lower case, "chat.read|scout", so any spelling finds the same pick,
// while the hub is sent the name as given. Both saves fail here, and each leaves its own problem.
TEST_F(BotToolsModelTest, PerBotAndAllBotPicksKeepApart) {
    EXPECT_EQ(BotToolsModel::key(chatRead(), "Scout"), "chat.read|scout");
    EXPECT_EQ(BotToolsModel::key(chatRead()), "chat.read");
    EXPECT_EQ(model->level(chatRead(), "SCOUT"), BotToolLevel::allow());
    hub->fail("tool.level.save", HubError::server("No."));
    model->pick(BotToolLevel::off(), chatRead(), "Scout");
    model->pick(BotToolLevel::allow(), chatRead());
    EXPECT_EQ(model->picking().size(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(hub->sent("tool.level.save"),
              (std::vector<std::string>{R"({"action":"chat.read","level":"off","bot":"Scout","clientId":"id-1"})",
                                        R"({"action":"chat.read","level":"allow","clientId":"id-2"})"}));
    answer();
    EXPECT_TRUE(model->problems().contains("chat.read|scout"));
    EXPECT_TRUE(model->problems().contains("chat.read"));
}

TEST_F(BotToolsModelTest, ADroppedModelTakesNoEnding) {
    hub->reply("tool.level.save", savedTool("allow"));
    model->pick(BotToolLevel::allow(), chatRead());
    loop.runUntilIdle();
    model.reset();
    answer();
    EXPECT_EQ(hub->callsOf("tool.level.save").size(), 1u);
    // The one list call is the fixture's. The save had already gone out, but its answer starts no
    // second read once the model is gone.
    EXPECT_EQ(hub->callsOf("tool.level.list").size(), 1u);
}

// The picks and the problems share the model's one check: a read of one binds it to this thread, and a
// read of the other from another thread is reported.
TEST_F(BotToolsModelTest, AReadFromAnotherThreadIsReportedInTheDebugBuild) {
    test::SequenceFaults faults;
    (void)model->picking();
    // Joining at once keeps the two reads from overlapping, so what gets reported is the change of
    // thread alone.
    std::thread([&] { (void)model->problems(); }).join();
    EXPECT_EQ(faults.reported(), platform::sequenceChecks ? std::vector<std::string>{"a model property"}
                                                          : std::vector<std::string>{});
}

}  // namespace
}  // namespace velto::kit
