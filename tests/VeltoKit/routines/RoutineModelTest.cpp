// The routines screen model on a manual clock, with the hub's replies held open.

#include "VeltoKit/routines/RoutineModel.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/routines/RoutineModelsTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

// Drives the routines screen model by hand: tests hold a hub reply, act on the model, run the loop
// until idle, look at the state in between, then release the reply. The fake engine supplies the
// bots and records the problems the model reports. Changes carry client ids that the model keeps
// or forgets depending on how the hub answered, and a change that succeeds is followed by a fresh
// read of the list.
struct FakeEngine : RoutineEngine {
    std::vector<Bot> held;
    std::vector<std::optional<std::string>> problems;
    const std::vector<Bot>& bots() const override { return held; }
    void setProblem(std::optional<std::string> problem) override { problems.push_back(std::move(problem)); }
};

// Must end in exactly "]}" with nothing after it, because the saving test cuts off the last two
// characters to add a routine.
const std::string listText = R"({"routines":[
    {"id":"r1","name":"Morning","instruction":"Sum up","enabled":true,"bot":"claude","trigger":{"kind":"days","days":[1],"at":"09:00"},
     "nextRunAt":"2025-03-10T14:00:00Z"},
    {"id":"r2","name":"Web","enabled":true,"bot":"codex","trigger":{"kind":"webhook"}}]})";

struct RoutineModelTest : test::RoutineModelsFixture {
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // Declared after engine, which it needs when it is created. Client ids count up from "id-1" in
    // each test, so the expected requests can name them.
    std::shared_ptr<RoutineModel> model = RoutineModel::create(context, hub, engine, nullptr, countedIds());

    RoutineModelTest() {
        // The reply has to be set before the refresh, so that tests start with both routines
        // loaded; held() relies on that.
        hub->reply("routine.list", listText);
        refresh();
    }
    void refresh() { read(*model->list); }
    // Returns a copy, so a routine taken before a change still shows the old state afterwards.
    Routine held(std::size_t i) const { return model->list->value()->routines.at(i); }
};

TEST_F(RoutineModelTest, SwitchingOffShowsAtOnceAndTheListIsReadAfter) {
    hub->hold("routine.toggle");
    hub->reply("routine.toggle", R"({"id":"r1","name":"Morning","enabled":false})");
    const Routine before = held(0);
    model->setOn(before, false);
    // Checked before the loop has run, which proves that the switch shows without waiting for the
    // hub. The next run time goes with it, and updatedAt takes the manual clock's time.
    EXPECT_FALSE(held(0).enabled);
    EXPECT_EQ(held(0).nextRunAt, std::nullopt);
    EXPECT_EQ(held(0).updatedAt, platform::Date{1000});
    // Puts the three changed fields back on a copy, so that one comparison covers the remaining
    // ones.
    Routine rest = held(0);
    rest.enabled = true;
    rest.nextRunAt = before.nextRunAt;
    rest.updatedAt = before.updatedAt;
    EXPECT_EQ(rest, before) << "nothing else changes";
    loop.runUntilIdle();
    ASSERT_EQ(hub->waiting("routine.toggle"), 1u);
    EXPECT_EQ(platform::json::text(hub->callsOf("routine.toggle")[0].input),
              R"({"routineId":"r1","enabled":false,"clientId":"id-1"})");
    const auto readsBefore = hub->callsOf("routine.list").size();
    hub->release("routine.toggle");
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("routine.list").size(), readsBefore + 1);
    // Once the hub has answered, the id is forgotten, so a later switch counts as a new change.
    EXPECT_TRUE(model->changeIDs().held().empty());

    // Switching on keeps the next run time until the list is read again.
    model->setOn(held(1), true);
    EXPECT_TRUE(held(1).enabled);
}

// After an unreachable hub it isn't known whether the run was started, so the retry repeats the
// id. An answer from the server settles the matter and the next try gets a new one: the four calls
// carry id-1, id-1, id-1, id-2.
TEST_F(RoutineModelTest, OneClientIdAfterUnreachableANewOneAfterA4xx) {
    hub->fail("routine.run", HubFailure(HubError::unreachable()));
    model->runNow(held(0));
    loop.runUntilIdle();
    model->runNow(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(clientIdOf("routine.run", 0), clientIdOf("routine.run", 1));
    EXPECT_EQ(engine->problems.back(), failureDescription(HubFailure(HubError::unreachable())));
    hub->fail("routine.run", HubFailure(HubError::server("Bad request")));
    model->runNow(held(0));
    loop.runUntilIdle();
    model->runNow(held(0));
    loop.runUntilIdle();
    // Still the old id, since the call before it ended as unreachable; only this call's own answer
    // retires it.
    EXPECT_EQ(clientIdOf("routine.run", 2), clientIdOf("routine.run", 1));
    EXPECT_NE(clientIdOf("routine.run", 3), clientIdOf("routine.run", 2));
}

TEST_F(RoutineModelTest, ASecondRunNowWhileOneIsInFlightSendsNothing) {
    hub->hold("routine.run");
    hub->reply("routine.run", R"({"id":"run1"})");
    model->runNow(held(0));
    // The loop hasn't run yet, so the routine must be marked as running within runNow itself for
    // this call to be dropped.
    model->runNow(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(hub->callsOf("routine.run").size(), 1u);
    EXPECT_EQ(model->running(), (std::set<std::string>{"r1"}));
    // Holding the list as well opens the gap between the run's answer and the new list, in which
    // the routine must still count as running.
    hub->hold("routine.list");
    hub->release("routine.run");
    loop.runUntilIdle();
    EXPECT_EQ(model->running(), (std::set<std::string>{"r1"})) << "until the list is read again";
    hub->release("routine.list");
    loop.runUntilIdle();
    EXPECT_TRUE(model->running().empty());
}

TEST_F(RoutineModelTest, Saving) {
    model->newRoutine(BotID::claude(), "Work/site");
    RoutineDraft draft = *model->editing();
    EXPECT_EQ(draft.trigger, (RoutineTrigger{RoutineTrigger::Days{RoutineTrigger::everyDay, "09:00"}}));
    EXPECT_TRUE(draft.enabled);
    EXPECT_EQ(draft.timeZone, deviceTimeZone());

    // A draft with a problem is turned down before anything is sent, and no client id is set aside
    // for it.
    auto problem = test::runOnLoop(loop, model->save(draft));
    EXPECT_EQ(problem, "Give it a name.");
    EXPECT_TRUE(hub->callsOf("routine.save").empty());
    EXPECT_TRUE(model->changeIDs().held().empty());

    draft.name = "New";
    draft.instruction = "Do it";
    hub->reply("routine.save", R"({"id":"r3","name":"New","enabled":true})");
    // Drops the closing "]}" and adds r3, so the read after the save finds the new routine.
    hub->reply("routine.list", listText.substr(0, listText.size() - 2) + R"(,{"id":"r3","name":"New"}]})");
    const auto reads = hub->callsOf("routine.list").size();
    EXPECT_EQ(test::runOnLoop(loop, model->save(draft)), std::nullopt);
    EXPECT_EQ(model->editing(), std::nullopt);
    EXPECT_EQ(hub->callsOf("routine.list").size(), reads + 1) << "closed only after the list was read again";
    EXPECT_EQ(model->list->value()->routines.back().id, "r3");
    ASSERT_EQ(hub->callsOf("routine.save").size(), 1u);

    model->edit(held(0));
    hub->fail("routine.save", HubFailure(HubError::unreachable()));
    auto failed = test::runOnLoop(loop, model->save(*model->editing()));
    EXPECT_EQ(failed, failureDescription(HubFailure(HubError::unreachable())));
    // A failed save leaves the editor open with the draft, and the id is kept under the action and
    // the routine's id, ready for the retry.
    EXPECT_TRUE(model->editing());
    EXPECT_EQ(model->changeIDs().held().count("save r1"), 1u);
}

// The open routine stays open after a failure, since it may still exist on the hub. The second
// attempt repeats id-1 because the first ended as unreachable.
TEST_F(RoutineModelTest, RemovingClearsOpenOnlyWhenTheHubAnswers) {
    model->setOpen("r1");
    hub->fail("routine.remove", HubFailure(HubError::unreachable()));
    model->remove(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(model->open(), "r1");
    hub->reply("routine.remove", "{}");
    model->remove(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(model->open(), std::nullopt);
    EXPECT_EQ(platform::json::text(hub->callsOf("routine.remove")[1].input),
              R"({"routineId":"r1","confirm":true,"clientId":"id-1"})");
}

TEST_F(RoutineModelTest, HistoriesAndChoices) {
    auto history = model->history("r1");
    // Asking again gives the same reader, not a second one for the same routine.
    EXPECT_EQ(model->history("r1"), history);
    EXPECT_EQ(history->wait(), platform::Duration(10));
    EXPECT_EQ(model->choices(held(0)).botName, "The bot");
    engine->held = {Bot{.id = BotID::claude(), .name = "Claude"}};
    EXPECT_EQ(model->choices(held(0)).botName, "Claude");
    // Names are looked up in the engine's current bots, for drafts as well as routines; r2 belongs
    // to codex, which isn't held, so it falls back to "The bot".
    EXPECT_EQ(model->choices(RoutineDraft(held(1))).botName, "The bot");
}

TEST_F(RoutineModelTest, NoClientFailsAsNotJoined) {
    auto lonely = RoutineModel::create(context, nullptr, engine);
    auto task = platform::spawn(loop, lonely->list->refresh());
    loop.runUntilIdle();
    EXPECT_TRUE(lonely->list->state().problem());
    const std::string words = failureDescription(HubFailure(HubError::notJoined()));
    // held() reads the fixture's own model, because the list of the one without a hub never loads.
    // newKey reports through the engine, while save hands its words back to the caller.
    lonely->newKey(held(0));
    loop.runUntilIdle();
    EXPECT_EQ(engine->problems.back(), words);
    RoutineDraft d(held(0));
    EXPECT_EQ(test::runOnLoop(loop, lonely->save(d)), words);
    EXPECT_TRUE(lonely->changeIDs().held().empty()) << "the hub surely never got it";
}

TEST_F(RoutineModelTest, AModelDroppedMidSendEndsQuietly) {
    hub->hold("routine.toggle");
    hub->reply("routine.toggle", R"({"id":"r1","name":"Morning"})");
    model->setOn(held(0), false);
    loop.runUntilIdle();
    std::weak_ptr<RoutineModel> weak = model;
    model.reset();
    // Expiring at once shows that the waiting send doesn't keep the model alive; the reply
    // released afterwards must then end without reporting a problem.
    EXPECT_TRUE(weak.expired());
    hub->release("routine.toggle");
    loop.runUntilIdle();
    EXPECT_TRUE(engine->problems.empty());
}

}  // namespace
}  // namespace velto::kit
