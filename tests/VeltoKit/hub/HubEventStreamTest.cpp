/*
 * Drives a HubClient's live-update stream against a fake hub, covering decoding, resuming,
 * back-pressure, failures, cancelling and teardown. Most tests build a StreamRig, script the hub's
 * side, open a stream through the client and pull one result at a time, comparing it as the short
 * text nameOf makes of it. The hub's answer is set up before the stream opens, because opening
 * already sends the request. The consumer's side moves on a loop that the test itself has to run.
 * A test that leaves a stream open cancels it and waits for it to end before the rig goes.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <thread>

#include "tests/support/RunOnLoop.h"

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Sanitizers.h"
#include "Platform/log/LogCapture.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/hub/HubEventStream.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/fakes/FakeHub.h"

using namespace velto::kit;
using namespace velto::platform;
using velto::test::EventFeed;
using velto::test::FakeHub;

namespace {

const std::string streamHome = "http://192.168.1.20:7480";
const std::string streamKey = "vk_secret_key_12345678";
// Kept on one line so that it fits a single data field; once decoded, nameOf shows it as
// "chat:c1".
const std::string chatBody = R"({"chat":{"id":"c1","bot":"claude","title":"T","preview":"","busy":false,)"
                         R"("createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"}})";

using Next = Result<std::optional<HubEvent>, StreamFailure>;

// Members go in reverse order of declaration: the session before the hub it connects to and the
// clock it may point at, and the loop last. Clients and streams are declared after the rig in each
// test, so they go before all of these.
struct StreamRig {
    MainLoop loop;
    ManualClock clock{loop, Date{1'000'000}};
    MemoryDefaults store;
    HubSignals signals;
    FakeHub home;
    std::shared_ptr<HttpSession> session;
    // Counts route probes, so a test can tell a fresh choice of address from a kept one.
    std::atomic<int> probes{0};
    // Read both when a client is built and each time the routes ask for configured addresses, so a
    // test that wants another scheme sets it before calling client().
    std::string address = streamHome;

    // `idleOnClock`: the stream's idle limit, kept by the rig's clock rather than real time.
    explicit StreamRig(std::optional<double> idleOnClock = std::nullopt) {
        HttpSession::Options o;
        o.threads = 4;
        // Without a limit the session keeps its own defaults, and moving the rig's clock has no
        // bearing on its idle timeout.
        if (idleOnClock) {
            o.idleLimit = Duration(*idleOnClock);
            o.clock = &clock;
        }
        // Requests name a fixed home address while the connection goes to the fake hub, so URLs
        // and route checks stay the same from run to run.
        o.connectTo = {home.mapping("192.168.1.20:7480")};
        session = std::make_shared<HttpSession>(o);
    }
    // The configured address is the sole candidate, since the other two sources are empty. The
    // lambdas hold `this`, so the keeper mustn't be used after the rig has gone.
    std::shared_ptr<HubRoutes> routes() {
        HubRoutes::Sources s;
        s.found = []() -> asio::awaitable<std::vector<FoundHub>> { co_return std::vector<FoundHub>{}; };
        s.configured = [this] { return std::vector<Url>{*Url::parse(address)}; };
        s.guesses = [] { return std::vector<Url>{}; };
        // Answers as hub "h1" without touching the network, so a choice of route succeeds even
        // when the real connection would then fail.
        HelloProbe probe = [this](Url) -> asio::awaitable<ProbeResult> {
            ++probes;
            co_return ProbeResult{ProbeResult::Hub{std::string("h1"), HubAbout{}}};
        };
        return HubRoutes::make(streamKey, s, signals, store, clock, probe);
    }
    // With no routes the client gets a null keeper and works from the address alone; the tests
    // about telling the routes pass true.
    HubClient client(bool withRoutes = false) {
        return HubClient(*Url::parse(address), streamKey, session, false, withRoutes ? routes() : nullptr, clock,
                         signals);
    }
    template <class T>
    T run(asio::awaitable<T> work) { return velto::test::runOnLoop(loop, std::move(work)); }
    Next next(HubEventStream& s) { return run(s.next()); }
    // Lets the reading end before the rig goes.
    void finish(HubEventStream& s) {
        // Cancelling isn't enough by itself: the loop has to run until the stream reports done.
        // The ten-second limit turns a hang into a failed check.
        s.cancel();
        loop.runUntil([&] { return s.done(); }, std::chrono::seconds(10));
        EXPECT_TRUE(s.done());
    }
};

// Tells apart a failure, the end (a result holding no event) and an event. Kinds it doesn't list
// come out as "other", which is why the test with removed chats looks at the event itself.
std::string nameOf(const Next& n) {
    // The failure has to be ruled out before value() is asked for.
    if (!n) {
        if (auto* e = std::get_if<HubError>(&n.error())) return "hub error: " + errorDescription(*e);
        return "transport error " + std::to_string(static_cast<int>(std::get<TransportError>(n.error()).code));
    }
    if (!n.value()) return "end";
    const auto& e = *n.value();
    if (e.is<HubEvent::Alive>()) return "alive";
    if (e.is<HubEvent::ChatChanged>()) return "chat:" + e.as<HubEvent::ChatChanged>().chat.id;
    if (e.is<HubEvent::Tasks>()) return "tasks";
    return "other";
}

// Must build the same text as nameOf does for a transport failure, since the tests compare the
// two.
std::string transport(TransportCode c) { return "transport error " + std::to_string(static_cast<int>(c)); }

}  // namespace

TEST(HubEventStream, DeliversEventsAsTheyArriveAndResumesFromTheLastId) {
    StreamRig rig;
    auto feed = rig.home.stream();
    auto client = rig.client();
    auto stream = client.events(rig.loop.executor());
    // Open before any line has come.
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    feed->send("event: chat\nid: 7\ndata: " + chatBody + "\n\n");
    EXPECT_EQ(nameOf(rig.next(stream)), "chat:c1");
    EXPECT_EQ(client.cursor()->stored(), "7");
    // A comment line carries no event, yet the reader hears of it as a sign of life.
    feed->send(": ping\n");
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    // A carriage return before the line feed goes; the last line needs no line feed.
    feed->send("event: tasks\r\ndata: x");
    // No blank line closes this record, and the read below still expects its event.
    feed->end();
    EXPECT_EQ(nameOf(rig.next(stream)), "tasks");
    EXPECT_EQ(nameOf(rig.next(stream)), "end");
    // The end is lasting: asking again gives the end once more instead of waiting.
    EXPECT_EQ(nameOf(rig.next(stream)), "end");

    auto seen = rig.home.seen("/api/v1/stream");
    // All the reads above were served by one request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + streamKey);
    EXPECT_EQ(seen[0].header("Velto-Route"), "home");
    EXPECT_EQ(seen[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(seen[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(seen[0].header("Cache-Control"), "no-cache");
    // No event had been taken when the first request went out, so there was no id to resume from.
    EXPECT_FALSE(seen[0].has("Last-Event-ID"));

    // Any copy of the client picks up from the stored id.
    HubClient copy = client;
    auto again = copy.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(again)), "alive");
    // `seen` is a copy of the list taken earlier, so it has to be fetched again to show the second
    // request.
    seen = rig.home.seen("/api/v1/stream");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].header("Last-Event-ID"), "7");
    rig.finish(again);
}

TEST(HubEventStream, EventsNotTakenBeforeTheStreamIsDroppedComeAgain) {
    StreamRig rig;
    auto feed = rig.home.stream();
    auto client = rig.client();
    auto stream = client.events(rig.loop.executor());
    // Three records arrive together, but just the first is taken, leaving ids 2 and 3 behind.
    feed->send("event: chat\nid: 1\ndata: " + chatBody + "\n\nevent: tasks\nid: 2\ndata: x\n\nid: 3\n\n");
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    EXPECT_EQ(nameOf(rig.next(stream)), "chat:c1");
    // The cursor follows what the reader has taken, not what has arrived. Were it moved on arrival
    // it would stand at 3, and resuming from there would lose the tasks event.
    EXPECT_EQ(client.cursor()->stored(), "1");
    rig.finish(stream);
    // Ending the stream mustn't move the cursor past events that nobody took.
    EXPECT_EQ(client.cursor()->stored(), "1");
    auto again = client.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(again)), "alive");
    EXPECT_EQ(rig.home.seen("/api/v1/stream").back().header("Last-Event-ID"), "1");
    rig.finish(again);
}

TEST(HubEventStream, ASlowReaderGetsEveryEventInOrder) {
    StreamRig rig;
    auto feed = rig.home.stream();
    auto client = rig.client();
    auto stream = client.events(rig.loop.executor());
    std::string all;
    // Each record has its own id, 0 to 299, repeated in its data, so a lost or swapped event shows
    // up at its exact place.
    for (int i = 0; i < 300; ++i) all += "id: " + std::to_string(i) + "\nevent: chat-removed\ndata: {\"id\":\"" + std::to_string(i) + "\"}\n\n";
    feed->send(all);
    feed->end();
    // Nothing has been read yet, so done() speaks of the receiving side: the opening, 300 events
    // and the end still wait to be taken.
    rig.loop.runUntil([&] { return stream.done(); });
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    for (int i = 0; i < 300; ++i) {
        auto n = rig.next(stream);
        ASSERT_TRUE(n && n.value() && n.value()->is<HubEvent::ChatRemoved>()) << i;
        EXPECT_EQ(n.value()->as<HubEvent::ChatRemoved>().id, std::to_string(i));
    }
    EXPECT_EQ(nameOf(rig.next(stream)), "end");
    EXPECT_EQ(client.cursor()->stored(), "299");
}

TEST(HubEventStream, AReaderThatFallsBehindHoldsTheStreamBack) {
    StreamRig rig;
    auto feed = rig.home.stream();
    auto client = rig.client();
    auto stream = client.events(rig.loop.executor());
    const std::string big(1u << 20, 'x');
    // Well past what the bound, the waiting event and the sockets' buffers can hold together.
    const std::size_t count = 96;
    // 96 events of 1 MiB against a 32 MiB bound leave about 60 unsent, less what the sockets hold,
    // so the floor of 8 checked below has plenty of room.
    for (std::size_t i = 0; i < count; ++i) feed->send("event: tasks\ndata: " + big + "\n");
    feed->end();
    // Nobody reads: the stream stops taking bytes once its bound is reached, so the hub can't send it all.
    // Wait until the hub's writes stand still.
    std::size_t left = feed->waiting();
    auto stillSince = std::chrono::steady_clock::now();
    auto giveUp = stillSince + std::chrono::seconds(5);
    // Each change restarts the 300 ms of stillness: a change seen at 200 ms puts the earliest
    // finish near 500 ms. The five seconds run from the start and aren't extended.
    while (std::chrono::steady_clock::now() - stillSince < std::chrono::milliseconds(300) &&
           std::chrono::steady_clock::now() < giveUp) {
        // Running the loop gives the stream every chance to take more, so a standstill comes from
        // its bound and not from an idle loop.
        rig.loop.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (auto now = feed->waiting(); now != left) {
            left = now;
            stillSince = std::chrono::steady_clock::now();
        }
    }
    // At most 32 MiB wait for the reader, one more event waits to be let in, and the sockets hold a few.
    EXPECT_GT(left, 8u);
    // Held back is not ended: the stream must still be open to carry the rest.
    EXPECT_FALSE(stream.done());
    // Reading on lets it all through, in order.
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(nameOf(rig.next(stream)), "tasks") << i;
    EXPECT_EQ(nameOf(rig.next(stream)), "end");
}

TEST(HubEventStream, EndsWithTheFailureAsItCame) {
    struct Case {
        const char* name;
        // Runs before the client opens its stream, so the hub is already in the failing state when
        // the request comes.
        std::function<void(StreamRig&)> setUp;
        std::string ending;
    };
    auto status = [](int code) {
        // The code is captured by value because the returned function outlives this call.
        return [code](StreamRig& rig) { rig.home.reply("GET", "/api/v1/stream", code, R"({"error":"Go away."})"); };
    };
    std::vector<Case> cases{
        {"401", status(401), "hub error: " + errorDescription(HubError::refused())},
        {"gateway", [](StreamRig& rig) { rig.home.reply("GET", "/api/v1/stream", 502, ""); },
         "hub error: " + errorDescription(HubError::gateway())},
        // The reply's body is never read.
        {"404", status(404), "hub error: Velto hit a problem, so try again."},
        {"dropped", [](StreamRig& rig) { rig.home.stream()->drop(); }, transport(TransportCode::connectionLost)},
        {"nobody there", [](StreamRig& rig) { rig.home.stop(); }, transport(TransportCode::cannotConnect)},
    };
    for (auto& c : cases) {
        StreamRig rig;
        c.setUp(rig);
        auto client = rig.client();
        auto stream = client.events(rig.loop.executor());
        auto first = rig.next(stream);
        // A connection that opens and is then dropped may report its opening first, while a
        // refused one fails straight away. Skipping one "alive" lets both kinds share the check.
        if (first && first.value() && first.value()->is<HubEvent::Alive>()) first = rig.next(stream);
        EXPECT_EQ(nameOf(first), c.ending) << c.name;
        rig.finish(stream);
    }
}

TEST(HubEventStream, AQuietStreamTimesOutAndTellsTheRoutes) {
    // The limit and the later advance are both 35, so the clock lands right on the limit and the
    // test doesn't wait in real time.
    StreamRig rig(35);
    auto feed = rig.home.stream();
    auto client = rig.client(true);
    auto stream = client.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    // Nothing more comes: the transport heard its last byte before it handed on the opening.
    rig.clock.advance(Duration(35));
    EXPECT_EQ(nameOf(rig.next(stream)), transport(TransportCode::timedOut));
    EXPECT_EQ(rig.home.seen("/api/v1/stream").at(0).header("Velto-Route"), "home");
    // Taken after the failure, so that any rise below belongs to the second stream's choice.
    int before = rig.probes;
    // The failed address is no longer kept, so the next stream chooses again.
    auto again = client.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(again)), "alive");
    EXPECT_GT(rig.probes, before);
    rig.finish(again);
}

TEST(HubEventStream, OnlyTransportTroubleTellsTheRoutes) {
    struct Case {
        const char* name;
        StreamFailure failure;
        // Expected true where the address couldn't be reached or stopped answering, which another
        // address might cure. A refusal or a gateway error came from something that did answer,
        // and a cancel says nothing about the address.
        bool tells;
    };
    std::vector<Case> cases{
        {"cannot connect", TransportError{TransportCode::cannotConnect, ""}, true},
        {"cannot find host", TransportError{TransportCode::cannotFindHost, ""}, true},
        {"dns", TransportError{TransportCode::dnsFailed, ""}, true},
        {"offline", TransportError{TransportCode::notConnected, ""}, true},
        {"timed out", TransportError{TransportCode::timedOut, ""}, true},
        {"lost", TransportError{TransportCode::connectionLost, ""}, true},
        {"secure connection", TransportError{TransportCode::secureConnectionFailed, ""}, false},
        {"cancelled", TransportError{TransportCode::cancelled, ""}, false},
        {"unreachable", HubError::unreachable(), true},
        {"refused", HubError::refused(), false},
        {"gateway", HubError::gateway(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(tellsRoutes(c.failure), c.tells) << c.name;

    // A failed secure connection leaves the kept route alone.
    StreamRig rig;
    // The fake hub doesn't speak TLS here, so the handshake fails after the route has been chosen.
    rig.address = "https://192.168.1.20:7480";
    rig.home.stream();
    auto client = rig.client(true);
    auto stream = client.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(stream)), transport(TransportCode::secureConnectionFailed));
    int before = rig.probes;
    auto again = client.events(rig.loop.executor());
    (void)rig.next(again);
    // An equal count means the second stream used the kept route; a new choice would have probed
    // again, as it does after a timeout.
    EXPECT_EQ(rig.probes, before);
    rig.finish(stream);
    rig.finish(again);
}

TEST(HubEventStream, CancellingEndsItPromptly) {
    for (bool dropConsumer : {false, true}) {
        StreamRig rig;
        auto feed = rig.home.stream();
        auto client = rig.client();
        auto stream = client.events(rig.loop.executor());
        EXPECT_EQ(nameOf(rig.next(stream)), "alive");
        std::optional<Next> got;
        bool ended = false;
        // Takes everything as parameters, not captures: a coroutine's frame keeps its parameters
        // but not the lambda object it was called on.
        auto consumer = [](HubEventStream& s, std::optional<Next>& out, bool& ended) -> asio::awaitable<void> {
            out.emplace(co_await s.next());
            ended = true;
        };
        auto task = spawn(rig.loop, consumer(stream, got, ended));
        // Lets the consumer get as far as waiting inside next(), so that the cancel meets a
        // suspended reader and not one that hasn't started.
        rig.loop.runUntilIdle();
        auto started = std::chrono::steady_clock::now();
        if (dropConsumer) {
            // The waiting reader's own task is cancelled; the stream is then dropped.
            task.cancel();
            rig.loop.runUntil([&] { return task.done(); }, std::chrono::seconds(5));
            EXPECT_TRUE(task.done());
            // The cancelled task is unwound at its co_await, so the lines after it never run.
            EXPECT_FALSE(ended);
            stream = HubEventStream();
        } else {
            stream.cancel();
            rig.loop.runUntil([&] { return got.has_value(); }, std::chrono::seconds(5));
            ASSERT_TRUE(got);
            EXPECT_EQ(nameOf(*got), transport(TransportCode::cancelled));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        // After a drop this acts on the empty stream put in its place, which has to count as done
        // already. The time check after it covers both ways of ending.
        rig.finish(stream);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
}

TEST(HubEventStream, AnEndlessLineEndsTheStreamWithoutGrowing) {
    StreamRig rig;
    auto feed = rig.home.stream();
    auto client = rig.client();
    // Set up before the stream opens, so that what is logged on opening is caught too.
    LogCapture logs;
    auto stream = client.events(rig.loop.executor());
    EXPECT_EQ(nameOf(rig.next(stream)), "alive");
    // A complete event goes ahead of the endless line, to show that what was received before the
    // failure is still delivered.
    feed->send("event: tasks\ndata: x\n");
    feed->endless();
    EXPECT_EQ(nameOf(rig.next(stream)), "tasks");
    auto last = rig.next(stream);
    ASSERT_FALSE(last.ok());
    ASSERT_TRUE(std::holds_alternative<HubError>(last.error()));
    const auto& error = std::get<HubError>(last.error());
    EXPECT_EQ(error, HubError::failing(std::string(HubEventStream::lineTooLongWords)));
    // Spelled out in full, so a change to the shared constant can't slip by as it would in the
    // comparison above.
    EXPECT_EQ(errorDescription(error), "Velto sent a live update too big to read, so live updates stopped.");
    // Reading stopped soon after the bound, whatever the socket buffers held.
    EXPECT_LT(feed->endlessBytes(), HubEventStream::maxLine + (8u << 20));
    rig.finish(stream);
    // Checked after the stream has finished, so messages logged while it ends are covered as well.
    // The key must appear in none of them.
    for (auto& line : logs.messages()) EXPECT_EQ(line.find(streamKey), std::string::npos);
}

// Quitting mid-stream: the stream is dropped, its loop goes and never runs again. The exchange ends at once
// (nothing waits out the idle limit) and nothing is handed to the loop that has gone.
TEST(HubEventStream, DroppedBeforeItsLoopGoesEndsWithoutTheLoop) {
    for (bool consumerWaits : {false, true}) {
        FakeHub home;
        auto feed = home.stream();
        HttpSession::Options o;
        o.threads = 2;
        o.connectTo = {home.mapping("192.168.1.20:7480")};
        auto session = std::make_shared<HttpSession>(o);
        // The clock has a loop of its own, because it must outlast the stream's loop, which goes
        // at the end of the inner block.
        MainLoop clockLoop;
        ManualClock clock{clockLoop, Date{1'000'000}};
        HubSignals signals;
        {
            // Declared before the client and the stream, so that it is destroyed after them.
            auto loop = std::make_unique<MainLoop>();
            HubClient client(*Url::parse(streamHome), streamKey, session, false, nullptr, clock, signals);
            auto stream = client.events(loop->executor());
            EXPECT_EQ(nameOf(velto::test::runOnLoop(*loop, stream.next())), "alive");
            if (consumerWaits) {
                auto waiting = [](HubEventStream& s) -> asio::awaitable<void> { (void)co_await s.next(); };
                // Detached, so no handle cancels the reader: it is still suspended in next() when
                // the stream is dropped and the loop goes.
                spawn(*loop, waiting(stream)).detach();
                loop->runUntilIdle();
            }
            stream = HubEventStream();
        }
        // Events still come from the hub after the loop has gone.
        feed->send("event: tasks\ndata: x\n\n: ping\n");
        auto started = std::chrono::steady_clock::now();
        // The client went with the block, so this gives up the test's last hold on the session.
        // Its teardown is what the two seconds measure.
        session.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
}

#if defined(VELTO_ADDRESS_SANITIZER)
// The sanitizer brings its own allocator, whose blocks malloc's statistics don't show, so the
// figure has to come from the sanitizer.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on its heap now.
std::size_t heapInUse() {
#if defined(VELTO_ADDRESS_SANITIZER)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace

// Records that carry little (comments, ids alone) still cost a whole waiting entry each, so a hub sending
// many of them to a reader that doesn't read can't grow memory past the bound.
TEST(HubEventStream, SmallRecordsWaitingForAReaderStayWithinTheBound) {
    struct Case {
        const char* name;
        std::string record;
    };
    const std::vector<Case> cases{{"comment", ":\n"}, {"id alone", "id: 1\n\n"}};
    for (const auto& c : cases) {
        StreamRig rig;
        auto feed = rig.home.stream();
        auto client = rig.client();
        auto stream = client.events(rig.loop.executor());
        EXPECT_EQ(nameOf(rig.next(stream)), "alive");
        // Measured once the stream is open, so the cost of connecting isn't counted as growth.
        const std::size_t before = heapInUse();
        std::string many;
        // 100,000 records make 200,000 bytes of comments or 700,000 of ids, and three sends make
        // at most 2.1 MB. Counting text alone would never reach the bound; what matters is the
        // cost of 300,000 waiting entries.
        for (int i = 0; i < 100'000; ++i) many += c.record;
        for (int i = 0; i < 3; ++i) feed->send(many);
        // Wait until the heap stands still: the reading has stopped at the bound, or read it all.
        std::size_t last = heapInUse();
        auto stillSince = std::chrono::steady_clock::now();
        auto giveUp = stillSince + std::chrono::seconds(20);
        // The loop isn't run here and nobody calls next(), so no record is taken out while the
        // heap settles.
        while (std::chrono::steady_clock::now() - stillSince < std::chrono::milliseconds(300) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (auto now = heapInUse(); now != last) {
                last = now;
                stillSince = std::chrono::steady_clock::now();
            }
        }
        // The sizes are unsigned, so a heap that shrank would otherwise wrap round to a huge
        // growth.
        const std::size_t grown = last > before ? last - before : 0;
        // The extra 16 MiB allows for other things on the same heap, such as `many`, which is
        // built after the first measure.
        EXPECT_LT(grown, HubEventStream::maxWaiting + (16u << 20)) << c.name << ": grew by " << grown;
        // The feed was never ended, so a finished stream here would mean it had failed instead of
        // holding the hub back.
        EXPECT_FALSE(stream.done()) << c.name;
        rig.finish(stream);
    }
}
