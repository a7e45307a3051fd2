/*
 * Checks the event streams that the recording hub plays from scripts, so that other tests can lean
 * on them. Each call to events() takes the next script, a reader coroutine drains the stream into
 * a list of words, and the loop is run until nothing more can happen. The source kept in
 * `subscriptions` is the hub's end of the stream: tests push or fail through it and ask whether it
 * is still open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "tests/fakes/RecordingHub.h"
#include "VeltoKit/hub/HubEventStream.h"

using namespace velto::kit;
using velto::platform::MainLoop;
using velto::platform::TransportCode;
using velto::platform::TransportError;
using velto::test::RecordingHub;
using Script = RecordingHub::Script;

namespace {

HubEvent removed(std::string id) { return HubEvent{HubEvent::ChatRemoved{std::move(id)}}; }
const HubEvent alive{HubEvent::Alive{}};

// What a reader takes from the stream until its end: each event's chat (or its kind), then how it ended.
struct Reader {
    std::vector<std::string> heard;
    bool ended = false;

    // Holds references to the stream and to this reader across its waits, so both must outlive the
    // task that runs it.
    asio::awaitable<void> read(HubEventStream& stream) {
        for (;;) {
            auto next = co_await stream.next();
            // next() has three outcomes: an error, an empty optional for a normal end, or an
            // event. The error must be ruled out before the optional is looked at.
            if (!next) {
                auto& failure = next.error();
                heard.push_back(std::holds_alternative<HubError>(failure) ? "failed: " + streamFailureDescription(failure)
                                                                           : "transport failure");
                break;
            }
            if (!*next) {
                heard.push_back("end");
                break;
            }
            // The first star opens the result, the arrow the optional inside it. Anything but a
            // removed chat is written as "alive", which holds here because the tests send just
            // these two kinds.
            heard.push_back((*next)->is<HubEvent::ChatRemoved>() ? (*next)->as<HubEvent::ChatRemoved>().id : "alive");
        }
        // Reached only after an end or a failure; a stream that stays open leaves the task waiting
        // in next() and this false.
        ended = true;
    }
};

TEST(ScriptedEventsTest, EachSubscriptionTakesTheNextScript) {
    MainLoop loop;
    RecordingHub hub;
    hub.script(Script::ending({alive, removed("a")}));
    hub.script(Script::failing({removed("b")}, HubError::gateway()));
    hub.script(Script::open({alive}));
    struct Case {
        const char* name;
        std::vector<std::string> heard;
        bool ended;
    };
    // The order matters: row by row these match the scripts queued above, and the fourth row finds
    // the queue empty.
    const std::vector<Case> cases = {
        {"events, then the end", {"alive", "a", "end"}, true},
        {"an event, then the hub's error", {"b", "failed: " + streamFailureDescription(HubError::gateway())}, true},
        {"stays open", {"alive"}, false},
        {"no script left: finished at once", {"end"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = hub.events(loop.executor());
        Reader reader;
        // Declared last, so it is destroyed before the reader and the stream it refers to, which
        // matters for the script that stays open.
        auto task = velto::platform::spawn(loop, reader.read(stream));
        loop.runUntilIdle();
        EXPECT_EQ(reader.heard, c.heard);
        EXPECT_EQ(reader.ended, c.ended);
    }
    // Four calls but three subscriptions: the call that found no script is recorded, yet gets no
    // source.
    EXPECT_EQ(hub.callsOf("events").size(), 4u);
    ASSERT_EQ(hub.subscriptions.size(), 3u);
    EXPECT_FALSE(hub.subscriptions[0].open());
}

TEST(ScriptedEventsTest, AnOpenStreamHandsOverWhatIsPushedLaterThenItsEnd) {
    MainLoop loop;
    RecordingHub hub;
    hub.script(Script::open({}));
    auto stream = hub.events(loop.executor());
    Reader reader;
    auto task = velto::platform::spawn(loop, reader.read(stream));
    loop.runUntilIdle();
    EXPECT_TRUE(reader.heard.empty());

    auto& source = hub.subscriptions.at(0);
    EXPECT_TRUE(source.open());
    // Both are pushed before the loop runs, so they have to queue up and come out in order.
    source.push(removed("x"));
    source.push(removed("y"));
    loop.runUntilIdle();
    EXPECT_EQ(reader.heard, (std::vector<std::string>{"x", "y"}));
    source.fail(TransportError{TransportCode::connectionLost, "reset"});
    // Pushed after the failure, so it is dropped: the list below gains the failure and nothing
    // else.
    source.push(removed("after the end"));
    loop.runUntilIdle();
    EXPECT_EQ(reader.heard, (std::vector<std::string>{"x", "y", "transport failure"}));
    EXPECT_FALSE(source.open());
    EXPECT_TRUE(stream.done());
}

TEST(ScriptedEventsTest, CancellingOrDroppingTheStreamClosesItsSource) {
    MainLoop loop;
    RecordingHub hub;
    hub.script(Script::open({removed("kept")}));
    hub.script(Script::open({}));
    {
        auto stream = hub.events(loop.executor());
        stream.cancel();
        // Checked without running the loop: cancel() closes the source at once.
        EXPECT_FALSE(hub.subscriptions.at(0).open());
        EXPECT_TRUE(stream.done());
        // Events already waiting are still given, then the cancellation.
        Reader reader;
        auto task = velto::platform::spawn(loop, reader.read(stream));
        loop.runUntilIdle();
        // The cancellation arrives as an error that is not a HubError, which the reader writes as
        // "transport failure".
        EXPECT_EQ(reader.heard, (std::vector<std::string>{"kept", "transport failure"}));
    }
    {
        auto stream = hub.events(loop.executor());
        EXPECT_TRUE(hub.subscriptions.at(1).open());
    }
    // No cancel() here; leaving the block destroyed the stream, and that alone closed the source.
    EXPECT_FALSE(hub.subscriptions.at(1).open());
    hub.subscriptions.at(1).push(removed("nobody reads"));
    loop.runUntilIdle();
}

}  // namespace
