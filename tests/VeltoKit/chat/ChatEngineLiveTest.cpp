// The engine's live link on scripted event streams: connect and catch up, pauses, refusals, frame
// batches, resume and pause, and the connection's views.

#include <gtest/gtest.h>

#include "tests/VeltoKit/chat/EngineTesting.h"
#include "VeltoKit/hub/NetworkPathMonitor.h"

namespace velto::kit::test {
namespace {

HubEvent alive() { return HubEvent{HubEvent::Alive{}}; }

struct ChatEngineLive : EngineFixture {
    // Starts the engine and runs until its first subscription has read what was scripted.
    void startEngine() { run(engine->start()); }
    std::size_t subscriptions() const { return hub->callsOf("events").size(); }
};

TEST_F(ChatEngineLive, anAliveFirstCatchesUpAndGoesLive) {
    // The list and the stream are both set before the start: the Alive leads straight to a list
    // read, and the engine is live once that catch-up is done.
    hub->chatList = std::vector<Chat>{chatAt("a", 100)};
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    startEngine();
    EXPECT_EQ(engine->connection(), HubConnection::live);
    EXPECT_EQ(engine->fit(), HubFit::fits);
    EXPECT_EQ(ids(engine->chats()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(engine->failure(), ConnectionFailure::none);
    EXPECT_FALSE(engine->lostAt());
    EXPECT_TRUE(engine->dataAt());
    EXPECT_EQ(engine->trouble(), std::nullopt);
    EXPECT_EQ(engine->reach(), std::nullopt);
}

TEST_F(ChatEngineLive, streamsThatKeepEndingWaitLongerEachTimeAndASteadyOneStartsAgain) {
    // Each subscription gives one event and ends: connect, catch up, lose.
    for (int i = 0; i < 7; ++i) hub->script(velto::test::RecordingHub::Script::ending({alive()}));
    startEngine();
    EXPECT_EQ(engine->connection(), HubConnection::lost);
    EXPECT_EQ(engine->failure(), ConnectionFailure::noAnswer);
    // Seven endings were scripted: the start used one and these six pauses use the rest. The pause
    // doubles from 1 to 8 and then stops at 15. It grows although every one of these streams gave
    // an Alive, since none of them stayed up.
    for (double pause : {1.0, 2.0, 4.0, 8.0, 15.0, 15.0}) {
        const std::size_t before = subscriptions();
        advance(pause - 0.01);
        EXPECT_EQ(subscriptions(), before) << pause;
        advance(0.01);
        EXPECT_EQ(subscriptions(), before + 1) << pause;
    }
    // A subscription that stays up past steadyAfter drops back to the first pause.
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    // The coming subscription's number, counted from one, hence open - 1 as its index below. The
    // pause before it is still the capped 15.
    const std::size_t open = subscriptions() + 1;
    advance(15);
    ASSERT_EQ(subscriptions(), open);
    EXPECT_EQ(engine->connection(), HubConnection::live);
    advance(31);
    hub->subscriptions[open - 1].end();
    loop.runUntilIdle();
    EXPECT_EQ(engine->connection(), HubConnection::lost);
    // After 31 steady seconds the next try comes after 1 second, not 15.
    advance(1);
    EXPECT_EQ(subscriptions(), open + 1);
}

TEST_F(ChatEngineLive, aRefusedKeyShowsRefusedAndKeepsTheFailure) {
    hub->script(velto::test::RecordingHub::Script::ending({alive()}));
    hub->script(velto::test::RecordingHub::Script::failing({}, HubError::refused()));
    hub->script(velto::test::RecordingHub::Script::failing({}, HubError::refused()));
    startEngine();
    ASSERT_EQ(engine->failure(), ConnectionFailure::noAnswer);
    advance(1);
    EXPECT_EQ(engine->connection(), HubConnection::refused);
    EXPECT_EQ(engine->failure(), ConnectionFailure::noAnswer) << "a refusal doesn't change the failure";
    EXPECT_EQ(engine->trouble(), HubTrouble::keyTurnedOff);
    // The second attempt in a row: refused pauses are 30, 60, 120 ... s.
    const std::size_t before = subscriptions();
    // The stream that ended before counts as the first step, so this wait is the 60-second one:
    // nothing at 59, a new try at 60.
    advance(59);
    EXPECT_EQ(subscriptions(), before);
    advance(1);
    EXPECT_EQ(subscriptions(), before + 1);
    EXPECT_EQ(engine->connection(), HubConnection::refused) << "kept while retrying";
}

TEST_F(ChatEngineLive, deltasWaitingForTheFrameGoFirstWhenAMessageArrives) {
    Chat a = chatAt("a", 100);
    hub->chatList = std::vector<Chat>{a};
    hub->threads["a"] = {threadOf(a, {message("m1", "a", "", MessageStatus::running())})};
    engine->setShowing("a");
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    startEngine();
    ASSERT_TRUE(engine->state().threads.count("a"));
    // Offsets follow on from the pieces before: "one " and "two " are four long each, so the next
    // ones start at 4 and 8.
    hub->subscriptions[0].push(deltaEvent("a", "m1", 0, "one "));
    hub->subscriptions[0].push(deltaEvent("a", "m1", 4, "two "));
    hub->subscriptions[0].push(deltaEvent("a", "m1", 8, "three"));
    // The loop runs what is ready but the clock stands still, so the frame the pieces wait for
    // doesn't come.
    loop.runUntilIdle();
    EXPECT_EQ(engine->state().threads.at("a").back().text, "") << "held for the frame";
    Message settled = message("m1", "a", "one two three", MessageStatus::done());
    // A message doesn't wait for the frame. The pieces held back go in ahead of it, since they
    // belong to the text as it was before this message settled it.
    hub->subscriptions[0].push(messageEvent(settled));
    loop.runUntilIdle();
    EXPECT_EQ(engine->state().threads.at("a").back().text, "one two three");
    EXPECT_EQ(engine->state().threads.at("a").back().status, MessageStatus::done());
}

// The stream's events are applied on the loop: every resync that comes after the last one ended reads
// the list again, whether the hub answers at once or makes the read wait.
TEST_F(ChatEngineLive, eachResyncAfterTheLastEndedReadsTheListAgain) {
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "a hub that waits" : "a hub that answers at once");
        hub = std::make_shared<EngineHub>();
        hub->chatList = std::vector<Chat>{chatAt("a", 100)};
        hub->script(velto::test::RecordingHub::Script::open({alive()}));
        engine = make();
        startEngine();
        ASSERT_EQ(engine->connection(), HubConnection::live);
        // Parked after the connect; any earlier, the catch-up's own list read would wait too and
        // the engine wouldn't be live.
        if (waits) hub->park("chats");
        const int before = hub->chatReads;
        for (int resync = 1; resync <= 3; ++resync) {
            hub->subscriptions[0].push(HubEvent{HubEvent::Resync{}});
            loop.runUntilIdle();
            while (hub->letGo("chats")) loop.runUntilIdle();
            // A refresh that went on counting as running after its read ended would swallow the
            // next resync, and the count would fall behind.
            EXPECT_EQ(hub->chatReads, before + resync);
        }
        engine.reset();
        loop.runUntilIdle();
    }
}

TEST_F(ChatEngineLive, resumeReconnectsOnlyAfterMoreThanTwentySecondsOfSilence) {
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    startEngine();
    ASSERT_EQ(subscriptions(), 1u);
    advance(20);
    engine->resume();
    loop.runUntilIdle();
    EXPECT_EQ(subscriptions(), 1u);
    // This makes 25 seconds since the Alive. The first resume didn't start the count again, or
    // just 5 would have passed.
    advance(5);
    engine->resume();
    loop.runUntilIdle();
    EXPECT_EQ(subscriptions(), 2u);
    EXPECT_EQ(engine->connection(), HubConnection::live);
}

TEST_F(ChatEngineLive, pauseThenResumeStartsAFreshSubscription) {
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    startEngine();
    engine->pause();
    const auto lostAt = engine->lostAt();
    ASSERT_TRUE(lostAt);
    advance(3);
    engine->pause();
    EXPECT_EQ(engine->lostAt(), lostAt) << "a second pause keeps the first time";
    // Just 3 seconds have passed since the first pause, yet resume() subscribes: after a pause it
    // doesn't ask for the twenty seconds of silence a live link needs.
    engine->resume();
    loop.runUntilIdle();
    EXPECT_EQ(subscriptions(), 2u);
    EXPECT_FALSE(engine->lostAt()) << "the catch-up clears it";
}

TEST_F(ChatEngineLive, withoutAClientTheEngineIsNotJoinedAndResumeDoesNothing) {
    engine = make(false);
    run(engine->start());
    run(engine->start());
    EXPECT_EQ(engine->connection(), HubConnection::notJoined);
    EXPECT_EQ(engine->trouble(), HubTrouble::notJoined);
    EXPECT_TRUE(engine->started());
    engine->resume();
    loop.runUntilIdle();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no task waits: not even presence";
}

TEST_F(ChatEngineLive, placeAndProgressFollowTheConnection) {
    Bot b = namedBot(BotID::claude(), "Claude");
    b.machine = "Studio";
    b.online = true;
    Chat a = chatAt("a", 100);
    hub->chatList = std::vector<Chat>{a};
    hub->script(velto::test::RecordingHub::Script::open({alive(), HubEvent{HubEvent::Bots{{b}, std::nullopt}}}));
    startEngine();
    struct Case {
        std::optional<bool> available;
        bool sleeps;
        bool online;
        std::string place;
    };
    // available decides between the first three texts. In the last row it is unset as in the
    // second, but the bot sleeps and is offline, and that gives the idle text instead of "Not
    // checked".
    for (auto c : std::vector<Case>{{true, false, true, "On your Studio"},
                                    {std::nullopt, false, true, "Not checked"},
                                    {false, false, true, "Claude isn't available on your Studio"},
                                    {std::nullopt, true, false, "Your Studio is idle"}}) {
        b.available = c.available;
        b.sleeps = c.sleeps;
        b.online = c.online;
        hub->subscriptions[0].push(HubEvent{HubEvent::Bots{{b}, std::nullopt}});
        loop.runUntilIdle();
        EXPECT_EQ(engine->place(BotID::claude()), c.place);
    }
    // A resting bot: the reply waits for its computer, even while stopping.
    Message running = message("r", "a", "", MessageStatus::running());
    // run is empty until it is given a MessageRun, and stopping is set on that. b is still as the
    // last row left it, sleeping and offline.
    running.run = MessageRun{};
    running.run->stopping = true;
    EXPECT_EQ(engine->progress(running), ReplyProgress{ReplyProgress::WaitingForComputer{"Studio"}});
    // Nothing but available changes; b still sleeps and is offline. That is enough for the reply
    // to stop waiting for the computer and show that it is stopping.
    b.available = true;
    hub->subscriptions[0].push(HubEvent{HubEvent::Bots{{b}, std::nullopt}});
    loop.runUntilIdle();
    EXPECT_EQ(engine->progress(running), ReplyProgress{ReplyProgress::Stopping{}});
    // Lost: how long since the work started, or reconnecting for work started after the loss.
    running.createdAt = clock.now();
    hub->subscriptions[0].end();
    loop.runUntilIdle();
    ASSERT_EQ(engine->connection(), HubConnection::lost);
    EXPECT_EQ(engine->progress(running), ReplyProgress{ReplyProgress::Reconnecting{}});
    // Thirty seconds before the loss, so the work was already under way. The 30 is counted from
    // its start, not from the loss, which is 0 seconds ago.
    running.createdAt = platform::Date{clock.now().sinceReference - 30};
    EXPECT_EQ(engine->progress(running), ReplyProgress{ReplyProgress::LostConnection{30}});
    ASSERT_TRUE(engine->reach());
    EXPECT_EQ(engine->reach()->kind, ConnectionKind::noAnswer) << "a stream that ended: no answer";
    EXPECT_EQ(engine->place(BotID::claude()), "Not checked");
}

// Plays this device's network paths to the engine, as the path monitor would report them.
struct ChatEngineNetwork : ChatEngineLive {
    // Hands the watcher's handler out to the fixture instead of listening to the system. Once
    // start() has filled the slot, a test can report a path by calling it.
    struct PlayedMonitor final : NetworkPathMonitor {
        Handler* slot;
        explicit PlayedMonitor(Handler* s) : slot(s) {}
        void start(Handler h) override { *slot = std::move(h); }
    };
    HubSignals signals;
    NetworkPathMonitor::Handler report;

    // The network comes before the base set-up, so that the engine made there has it to watch.
    void SetUp() override {
        freshNetwork();
        EngineFixture::SetUp();
    }
    // A watcher that has heard nothing yet; engines made after it watch it.
    void freshNetwork() {
        // Drops the handler of the earlier watcher. start() below has the new monitor fill it
        // again, and play() can't be used until then.
        report = nullptr;
        network = std::make_shared<DeviceNetwork>(
            loop, [this] { return std::make_unique<PlayedMonitor>(&report); }, signals);
        network->start();
    }
    // Online through the named interface and gateway, or offline.
    void play(bool online, std::string through = "wlan0", std::string gateway = "gw-a") {
        // Playing the same interface and gateway twice is no route change; a test changes one of
        // the two names to make one.
        NetworkPath path;
        path.satisfied = online;
        if (online) path.interfaces.push_back({std::move(through), "wifi"});
        path.gateways = {std::move(gateway)};
        report(path);
        loop.runUntilIdle();
    }
    std::size_t routeCalls() const { return hub->callsOf("networkChanged").size(); }
};

TEST_F(ChatEngineNetwork, comingBackOnlineReconnectsAtOnceOnlyFromALostConnectionThatWasOffline) {
    struct Case {
        const char* name;
        bool lost;                          // else live
        std::optional<bool> before;         // what the network said before coming online
        bool reconnects;
    };
    // Two things are needed together: a lost connection and an earlier offline report. Coming
    // online from unknown, or hearing online again, leaves the lost link to its own pause.
    const std::vector<Case> cases = {
        {"lost, was offline", true, false, true},
        {"lost, unknown before", true, std::nullopt, false},
        {"lost, was online already", true, true, false},
        {"live, was offline", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub = std::make_shared<EngineHub>();
        freshNetwork();
        engine = make();
        hub->script(c.lost ? velto::test::RecordingHub::Script::ending({alive()})
                           : velto::test::RecordingHub::Script::open({alive()}));
        hub->script(velto::test::RecordingHub::Script::open({alive()}));
        startEngine();
        if (c.before) play(*c.before);
        ASSERT_EQ(engine->deviceOnline(), c.before);
        ASSERT_EQ(engine->connection(), c.lost ? HubConnection::lost : HubConnection::live);
        ASSERT_EQ(subscriptions(), 1u);
        // No time passes after the loss, so a second subscription here can't be the usual retry
        // after 1 second.
        play(true);
        EXPECT_EQ(engine->deviceOnline(), std::optional<bool>(true));
        EXPECT_EQ(subscriptions(), c.reconnects ? 2u : 1u) << "before any pause ran out";
        engine.reset();
        loop.runUntilIdle();
    }
}

TEST_F(ChatEngineNetwork, aBurstOfRouteChangesReconnectsOnceHalfASecondAfterTheLast) {
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    hub->script(velto::test::RecordingHub::Script::open({alive()}));
    play(true);
    startEngine();
    ASSERT_EQ(engine->connection(), HubConnection::live);
    play(true, "eth0");
    advance(0.3);
    // The second change restarts the half second: at the checks below 0.79 seconds have passed
    // since the first change but 0.49 since this one.
    play(true, "eth0", "gw-b");
    advance(0.49);
    EXPECT_EQ(routeCalls(), 0u);
    EXPECT_EQ(subscriptions(), 1u);
    advance(0.01);
    EXPECT_EQ(routeCalls(), 1u) << "one call for the burst";
    EXPECT_EQ(subscriptions(), 2u) << "one reconnect";
    EXPECT_EQ(engine->connection(), HubConnection::live);
    advance(5);
    EXPECT_EQ(routeCalls(), 1u);
    EXPECT_EQ(subscriptions(), 2u);
}

TEST_F(ChatEngineNetwork, aRouteChangeWhileRefusedLetsTheClientChooseButDoesntReconnect) {
    hub->script(velto::test::RecordingHub::Script::failing({}, HubError::refused()));
    play(true);
    startEngine();
    ASSERT_EQ(engine->connection(), HubConnection::refused);
    play(true, "eth0");
    // Half a second is enough for the route call and far short of a refused pause, so a second
    // subscription could come only from the route change.
    advance(0.5);
    EXPECT_EQ(routeCalls(), 1u);
    EXPECT_EQ(subscriptions(), 1u);
    EXPECT_EQ(engine->connection(), HubConnection::refused);
}

TEST_F(ChatEngineNetwork, aRouteChangeBeforeTheStartDoesNothing) {
    // The engine watches the network only once started; a change before then reaches no one.
    play(true);
    play(true, "eth0");
    // Longer than the half second a route change waits, so a call on its way would have shown.
    advance(1);
    EXPECT_EQ(routeCalls(), 0u);
    EXPECT_EQ(subscriptions(), 0u);
}

}  // namespace
}  // namespace velto::kit::test
