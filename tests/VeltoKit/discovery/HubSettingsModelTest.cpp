/*
 * Checks how a settings model shows picks before the hub answers, sends changes one after another,
 * and fits the answers into its list. A test loads the list, makes its picks, then moves the loop
 * and the manual clock step by step to look at the states in between. Two values tie each change
 * to the hub: `basedOn`, the sequence number it starts from, and `clientId`, which stays the same
 * while the fate of a change is unknown. Undos and the lifetime of the model are covered as well,
 * and the last test checks the helpers that build inputs and read replies.
 */
#include "VeltoKit/discovery/HubSettingsModel.h"

#include <gtest/gtest.h>

#include <deque>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/discovery/HubSettingsActions.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::Result;

// The list and its one setting share the same sequence number, so `settingsText(4, "6")` is a list
// at 4 holding "6". The value goes in unescaped and must not contain quotes or backslashes.
std::string settingsText(int64_t seq, const std::string& value) {
    return R"({"seq":)" + std::to_string(seq) + R"(,"groups":[],"settings":[{"scope":"hub","key":"board.delay","type":"number",)"
           R"("min":0,"max":60,"default":"10","value":")" + value + R"(","seq":)" + std::to_string(seq) + "}]}";
}

// A hub whose changes take a second on the manual clock, answering from queued replies first.
struct SlowHub : test::RecordingHub {
    explicit SlowHub(platform::Clock& clock) : clock(clock) {}
    platform::Clock& clock;
    std::map<std::string, std::deque<Result<std::string, HubFailure>>> queued;

    using RecordingHub::action;
    // The call is recorded and its answer chosen before the sleep. A change therefore counts as
    // sent while its answer is still a second away, and replies set in the meantime don't affect
    // it.
    HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input) override {
        auto reply = co_await RecordingHub::action(name, std::move(input));
        if (auto& q = queued[name]; !q.empty()) {
            reply = q.front();
            q.pop_front();
        }
        // The two reads don't wait for the clock, so a single one-second step covers a change and
        // the reads that follow it.
        if (name != "settings.read" && name != "settings.history") co_await clock.sleep(1s);
        co_return reply;
    }
    std::vector<platform::json::Ordered> inputs(const std::string& name) const {
        std::vector<platform::json::Ordered> out;
        for (const auto& c : callsOf(name)) out.push_back(c.input);
        return out;
    }
};

// Members are destroyed in reverse order, so the fixture lets go of its model and hub before the
// context, clock and loop they were built with. Keep `loop` first and `model` last.
struct HubSettingsModelTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{0}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<SlowHub> hub = std::make_shared<SlowHub>(clock);
    std::shared_ptr<HubSettingsModel> model = HubSettingsModel::make(context, hub);

    HubSettingsModelTest() {
        hub->reply("settings.read", settingsText(3, "5"));
        hub->reply("settings.history", R"({"changes":[]})");
    }
    void readList() {
        test::runOnLoop(loop, [](std::shared_ptr<HubSettingsModel> m) -> asio::awaitable<bool> {
            co_await m->list->refresh();
            co_return true;
        }(model));
    }
    // Needs a loaded list. It returns a copy, so a setting saved by a test keeps its old value and
    // sequence number when the list moves on.
    HubSetting delay() const { return model->list->value()->settings.at(0); }
    // The first run lets queued work reach its sleep, because a sleep begun after the advance
    // would count from the later time. The last run carries on whatever woke up, which may send
    // the next change, and that one then needs a step of its own.
    void settle(platform::Duration by = 0s) {
        loop.runUntilIdle();
        if (by > 0s) clock.advance(by);
        loop.runUntilIdle();
    }
};

TEST_F(HubSettingsModelTest, TwoQuickPicksGoOneAfterTheOther) {
    readList();
    ASSERT_EQ(model->current(delay()).seq, 3);
    hub->queued["settings.set"] = {settingsText(4, "6"), settingsText(5, "7")};
    hub->reply("settings.read", settingsText(5, "7"));
    // Both picks are given this same copy with sequence number 3. The second is still sent with
    // `basedOn` 4, so the number is worked out when a change is sent and not when it is picked.
    const HubSetting shown = delay();
    model->pick("6", shown);
    model->pick("7", shown);
    settle();
    EXPECT_EQ(model->value(shown), "7");
    ASSERT_EQ(hub->inputs("settings.set").size(), 1u) << "the second waits for the first";
    EXPECT_EQ(hub->inputs("settings.set")[0]["value"], "6");
    EXPECT_EQ(hub->inputs("settings.set")[0]["basedOn"], 3);

    settle(1s);
    EXPECT_EQ(model->list->value()->settings[0].value, "6") << "the first answer is put in place";
    EXPECT_EQ(model->picking().at(shown.id()), "7") << "and does not clear the newer pick";
    ASSERT_EQ(hub->inputs("settings.set").size(), 2u);
    EXPECT_EQ(hub->inputs("settings.set")[1]["value"], "7");
    EXPECT_EQ(hub->inputs("settings.set")[1]["basedOn"], 4) << "based on the first answer";
    EXPECT_EQ(hub->callsOf("settings.read").size(), 1u) << "only the last change reads the list again";

    settle(1s);
    EXPECT_TRUE(model->picking().empty());
    EXPECT_TRUE(model->problems().empty());
    EXPECT_EQ(model->value(delay()), "7");
    // One read comes from `readList` and one from the end of the last change. `readList` doesn't
    // ask for the history, so its two reads belong to the two changes.
    EXPECT_EQ(hub->callsOf("settings.read").size(), 2u);
    EXPECT_EQ(hub->callsOf("settings.history").size(), 2u) << "every change reads the history";
    auto first = hub->inputs("settings.set")[0]["clientId"].get<std::string>();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(first, hub->inputs("settings.set")[1]["clientId"].get<std::string>());
}

TEST_F(HubSettingsModelTest, PicksThatChangeNothingAreIgnored) {
    readList();
    const HubSetting shown = delay();
    model->pick("5", shown);
    // "9" differs from the confirmed "5", so only the unknown kind here, and the missing maximum
    // below, can be what stops the pick.
    HubSetting unknownKind = shown;
    unknownKind.kind = HubSettingKind::fromRaw("colour");
    model->pick("9", unknownKind);
    HubSetting unbounded = shown;
    unbounded.max.reset();
    model->pick("9", unbounded);
    settle(5s);
    EXPECT_TRUE(hub->callsOf("settings.set").empty());

    hub->reply("settings.set", settingsText(4, "8"));
    model->pick("8", shown);
    model->pick("8", shown);
    settle();
    EXPECT_EQ(hub->callsOf("settings.set").size(), 1u) << "the waiting value is the one shown";
    // A pick is compared with the waiting value if there is one. While "8" waits, another "8" is
    // no change, but "5" is, although the hub's confirmed value is still "5".
    model->pick("5", shown);
    settle(2s);
    EXPECT_EQ(hub->callsOf("settings.set").size(), 2u) << "the confirmed value is a change again";
}

TEST_F(HubSettingsModelTest, AnUnknownFateKeepsTheClientIdentity) {
    readList();
    const HubSetting shown = delay();
    const HubError failing = HubError::failing("The hub is restarting.");
    // The failure stays set for later calls, so the second pick ends with an unknown fate too. The
    // third, which is refused, therefore still carries the first identity, and the fourth is the
    // first to get a new one.
    hub->fail("settings.set", failing);
    std::vector<HubSettingsModel::Field> told;
    model->observe([&](HubSettingsModel::Field f) { told.push_back(f); });
    model->pick("9", shown);
    settle(1s);
    EXPECT_EQ(model->problems().at(shown.id()), "Couldn't tell whether it changed. " + errorDescription(failing));
    // The failed pick is no longer waiting, so the setting shows its confirmed value again and
    // picking "9" once more is a real change.
    EXPECT_TRUE(model->picking().empty());
    EXPECT_NE(std::find(told.begin(), told.end(), HubSettingsModel::Field::problems), told.end());

    model->pick("9", shown);
    settle(1s);
    auto sent = hub->inputs("settings.set");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["clientId"], sent[1]["clientId"]);

    const HubError refused = HubError::server("That value isn't allowed.");
    hub->fail("settings.set", refused);
    model->pick("9", shown);
    settle(1s);
    EXPECT_EQ(model->problems().at(shown.id()), "That value isn't allowed.");
    model->pick("9", shown);
    settle(1s);
    sent = hub->inputs("settings.set");
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2]["clientId"], sent[0]["clientId"]) << "still the same change";
    EXPECT_NE(sent[3]["clientId"], sent[2]["clientId"]) << "the hub surely didn't get it";
}

TEST_F(HubSettingsModelTest, WithoutAClientNothingIsSent) {
    auto alone = HubSettingsModel::make(context, nullptr);
    auto task = platform::spawn(loop, alone->list->refresh());
    settle();
    ASSERT_TRUE(alone->list->state().problem());
    // No list was loaded, so `current` falls back to the setting it is given. The pick shows at
    // once and is dropped when the loop runs. Nothing was sent, so the message has no doubt about
    // whether the value changed.
    HubSetting given;
    given.scope = "hub";
    given.key = "board.delay";
    given.kind = HubSettingKind::fromRaw("text");
    EXPECT_EQ(alone->current(given), given);
    alone->pick("x", given);
    EXPECT_EQ(alone->value(given), "x");
    settle();
    EXPECT_EQ(alone->problems().at(given.id()), "Not connected to a Velto yet");
    EXPECT_TRUE(alone->picking().empty());
    alone->undo(HubSettingChange{"c1", 1, "hub", "k", "T", "a", "b", "Ann", "mac", Date{0}, true});
    settle();
    EXPECT_EQ(alone->undoProblem(), "Not connected to a Velto yet");
}

TEST_F(HubSettingsModelTest, ResetAlwaysSendsAndUndoRunsAtOnce) {
    readList();
    // The given setting already shows its default, where a pick of the same value would be
    // ignored; a reset is sent all the same. It carries no `value`, so the hub decides what the
    // default is.
    HubSetting atDefault = delay();
    atDefault.value = atDefault.defaultValue;
    hub->reply("settings.reset", settingsText(4, "10"));
    model->reset(atDefault);
    EXPECT_EQ(model->value(atDefault), "10");
    settle(1s);
    auto reset = hub->inputs("settings.reset");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_FALSE(reset[0].contains("value"));
    EXPECT_EQ(reset[0]["basedOn"], 3);

    const HubSettingChange change{"c7", 4, "hub", "board.delay", "Delay", "5", "10", "Ann", "mac", Date{0}, true};
    hub->fail("settings.undo", HubError::unreachable());
    model->undo(change);
    settle(1s);
    EXPECT_EQ(model->undoProblem(), "Couldn't tell whether it was undone. " + errorDescription(HubError::unreachable()));
    hub->reply("settings.undo", settingsText(6, "5"));
    // The undo's own answer is at 6 and the list read at 8, so finding 8 at the end proves that a
    // read came after the answer.
    hub->reply("settings.read", settingsText(8, "5"));
    model->undo(change);
    // Checked before the loop runs: asking again clears the old problem straight away, without
    // waiting for the hub.
    EXPECT_EQ(model->undoProblem(), std::nullopt);
    settle(1s);
    auto undos = hub->inputs("settings.undo");
    ASSERT_EQ(undos.size(), 2u);
    // Compares text, so the order of members counts too. The generated identity is copied from the
    // call itself, and an undo has no `basedOn`.
    EXPECT_EQ(undos[0].dump(), R"({"changeId":"c7","clientId":)" + undos[0]["clientId"].dump() + "}");
    EXPECT_EQ(undos[1]["clientId"], undos[0]["clientId"]);
    EXPECT_EQ(model->list->value()->settings[0].seq, 8) << "read again after the undo";
}

TEST_F(HubSettingsModelTest, QueuedChangesOutliveNothing) {
    readList();
    hub->reply("settings.set", settingsText(4, "8"));
    std::weak_ptr<HubSettingsModel> weak = model;
    const HubSetting shown = delay();
    model->pick("8", shown);
    model->pick("9", shown);
    // Sends "8" and leaves it waiting for its second, with "9" queued behind it. From the reset
    // on, `delay` and `readList` can't be used, as they go through `model`.
    settle();
    model.reset();
    settle(3s);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(hub->callsOf("settings.set").size(), 1u) << "the change queued behind is dropped with the model";
}

// An undo keeps the model until it ends, whether the screen lets the model go before the undo is sent or
// while it is on its way: the hub gets it, its answer and the reads after it land, and then the model goes.
TEST_F(HubSettingsModelTest, AnAskedUndoOutlivesTheScreen) {
    for (bool sentFirst : {false, true}) {
        // A fresh hub for each round, so the call counts start from zero.
        auto undoHub = std::make_shared<SlowHub>(clock);
        undoHub->reply("settings.history", R"({"changes":[]})");
        undoHub->reply("settings.undo", settingsText(6, "5"));
        undoHub->reply("settings.read", settingsText(8, "5"));
        auto screen = HubSettingsModel::make(context, undoHub);
        std::weak_ptr<HubSettingsModel> weak = screen;
        // Held separately so that the list can be read after the model is gone. Nothing loads it
        // here, so whatever it holds came through the undo.
        auto list = screen->list;
        screen->undo(HubSettingChange{"c7", 4, "hub", "board.delay", "Delay", "5", "10", "Ann", "mac", Date{0}, true});
        // With true the undo is on its way when the screen lets go; with false the loop hasn't run
        // since it was asked for.
        if (sentFirst) settle();
        screen.reset();
        settle(3s);
        EXPECT_EQ(undoHub->callsOf("settings.undo").size(), 1u) << sentFirst;
        EXPECT_EQ(undoHub->callsOf("settings.history").size(), 1u) << "read again after the undo: " << sentFirst;
        ASSERT_TRUE(list->value()) << sentFirst;
        EXPECT_EQ(list->value()->settings[0].seq, 8) << sentFirst;
        EXPECT_TRUE(weak.expired()) << "the model goes once its undo has ended: " << sentFirst;
    }
}

TEST(HubSettingsActions, InputsAndReplies) {
    platform::MainLoop loop;
    test::RecordingHub hub;
    // The first entry has no key and is left out, without failing the rest of the reply, so one of
    // the two remains.
    hub.reply("settings.set", R"({"seq":2,"settings":[{"scope":"hub"},{"scope":"hub","key":"k"}]})");
    hub.reply("settings.reset", "{}");
    // An empty value is sent as "" and not dropped, which keeps it distinct from a reset, where
    // `value` is absent.
    auto set = test::runOnLoop(loop, setHubSetting(hub, "hub", "k", "", 7, "ID"));
    ASSERT_TRUE(set);
    EXPECT_EQ(set->settings.size(), 1u);
    EXPECT_EQ(hub.callsOf("settings.set")[0].input.dump(),
              R"({"scope":"hub","key":"k","value":"","basedOn":7,"clientId":"ID"})");
    ASSERT_TRUE(test::runOnLoop(loop, resetHubSetting(hub, "hub", "k", 7, "ID")));
    EXPECT_EQ(hub.callsOf("settings.reset")[0].input.dump(), R"({"scope":"hub","key":"k","basedOn":7,"clientId":"ID"})");
    // A settings reply that isn't an object is a failure, while a history whose `changes` has the
    // wrong type reads as an empty one.
    hub.reply("settings.read", "[]");
    EXPECT_FALSE(test::runOnLoop(loop, hubSettings(hub)));
    EXPECT_EQ(hub.callsOf("settings.read")[0].input.dump(), "{}");
    hub.reply("settings.history", R"({"changes":"none"})");
    auto history = test::runOnLoop(loop, hubSettingHistory(hub));
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->changes.empty());
}

}  // namespace
}  // namespace velto::kit
