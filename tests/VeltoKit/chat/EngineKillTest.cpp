// An engine killed while the hub holds its send: the next engine on that folder sends the message again
// with the same client id, never as a new one.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/FileUnsentStore.h"
#include "VeltoKit/status/WidgetRefresh.h"
#include "tests/support/LoopbackHub.h"
#include "tests/support/TempDir.h"

namespace velto::kit::test {
namespace {

// The list, the thread and the answered send all use this one chat, so the engine sees the same
// chat in each.
std::string killedChatJson() {
    return R"({"id":"c1","bot":"claude","title":"Plans","preview":"","busy":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
}

// The first send is held until let go; later ones are answered.
struct HeldSends {
    // The handler blocks while the test goes on, so the two run on different threads and share the
    // fields below under this lock.
    platform::Mutex lock;
    std::condition_variable changed;
    std::vector<std::string> clientIds GUARDED_BY(lock);
    // Once set it stays set, so a release that comes before the wait is not lost.
    bool letGo GUARDED_BY(lock) = false;

    // Notes the client id before holding or answering, so the test can see a send that has had no
    // answer yet.
    void handle(const httplib::Request& req, httplib::Response& res) {
        platform::MutexLock held(lock);
        // A body without a client id is noted as an empty string; the test checks for that later.
        clientIds.push_back(nlohmann::json::parse(req.body).value("clientId", ""));
        changed.notify_all();
        if (clientIds.size() == 1) {
            // The wait gives up the lock, so seen(), release() and a later send can get in
            // meanwhile.
            held.wait(changed, [this]() REQUIRES(lock) { return letGo; });
            res.status = 503;
            return;
        }
        res.set_content(R"({"chat":)" + killedChatJson() + R"(,"messages":[]})", "application/json");
    }
    // Returns a copy, because a reference would be read after the lock is gone.
    std::vector<std::string> seen() {
        platform::MutexLock held(lock);
        return clientIds;
    }
    void release() {
        platform::MutexLock held(lock);
        letGo = true;
        changed.notify_all();
    }
};

TEST(EngineKill, ASendHeldWhenTheEngineDiedGoesAgainWithItsClientId) {
    velto::test::TempDir dir;
    const auto folder = dir / "Unsent";
    velto::test::LoopbackHub rig;
    HeldSends sends;
    rig.hub.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"minAppProtocol":2})");
    rig.hub.reply("GET", "/api/v1/chats", 200, R"({"chats":[)" + killedChatJson() + "]}");
    rig.hub.reply("GET", "/api/v1/chats/c1", 200, R"({"chat":)" + killedChatJson() + R"(,"messages":[]})");
    auto feed = rig.hub.stream();
    rig.hub.on("POST", "/api/v1/chats/c1/messages",
               [&sends](const httplib::Request& req, httplib::Response& res) { sends.handle(req, res); });

    const std::string address = rig.hub.address();
    // The folder and address strings are built before the fork. Other threads may hold locks at
    // that moment, so the child does nothing but replace itself with the helper program.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // If the helper can't be started, _exit ends the child without running the exit handlers it
    // shares with the test process. No send arrives then, and the wait below fails.
    if (child == 0) {
        ::execl(VELTO_ENGINE_SENDER, VELTO_ENGINE_SENDER, folder.c_str(), address.c_str(), "hello there", nullptr);
        ::_exit(127);
    }
    {
        // The block ends before release() and seen() take the same lock.
        platform::MutexLock held(sends.lock);
        // Only a safety bound: the helper's send comes at once.
        ASSERT_TRUE(held.waitFor(sends.changed, std::chrono::seconds(60), [&]() REQUIRES(sends.lock) { return !sends.clientIds.empty(); }));
    }
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone before a second engine opens its folder.
    // WIFSIGNALED tells a killed helper from one that ended by itself.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Let go only after the death: the 503 must not reach the first engine, which could otherwise
    // record a failed send.
    sends.release();
    const std::string first = sends.seen().at(0);
    // Without this check two sends with no client id at all would look equal below.
    ASSERT_FALSE(first.empty());

    // Declared before the store and engine that use it, so it is destroyed after them.
    platform::BackgroundPool pool{rig.loop, 1};
    platform::WidgetCenter centre{[&rig] { return rig.clock.now(); }};
    WidgetRefresh widgets{rig.loop, rig.clock, centre};
    auto client = std::make_shared<HubClient>(rig.client());
    // Opens the folder the killed engine used, the only link between the two engines.
    auto store = std::make_shared<FileUnsentStore>(folder, pool, [] { return platform::Date{}; });
    ChatEngineContext context{rig.loop, rig.clock, widgets, nullptr, rig.signals, &pool};
    auto engine = ChatEngine::make(context, {.client = client,
                                             .store = store,
                                             .resendWait = platform::Duration(5),
                                             .frame = platform::Duration(0),
                                             .listPace = platform::Duration(0.2),
                                             .steadyAfter = platform::Duration(30),
                                             .sendRetryWait = platform::Duration(2)});
    engine->senderLoop = &ChatEngine::routeSender;
    platform::spawn(rig.loop, engine->start()).detach();
    // An empty outbox alone could also hold before the folder was read, so the engine must have
    // started as well.
    ASSERT_TRUE(rig.loop.runUntil([&] { return engine->started() && engine->outbox().messages.empty(); },
                                  std::chrono::seconds(60)));
    // Exactly two posts with one id: the held one and its repeat.
    EXPECT_EQ(sends.seen(), (std::vector<std::string>{first, first}));
    EXPECT_TRUE(engine->drafts().empty());  // never words in a draft to be sent as a new message

    // Every save ends (each waits for the one before) while the pool that writes them still lives.
    ASSERT_TRUE(rig.loop.runUntil([&] { return engine->senders.empty(); }));
    bool saved = false;
    // The engine and flag are passed as parameters because a coroutine keeps those, while captures
    // would go with the temporary lambda.
    platform::spawn(rig.loop, [](std::shared_ptr<ChatEngine> e, bool& done) -> platform::Awaitable<void> {
        co_await e->saveNow();
        done = true;
    }(engine, saved)).detach();
    ASSERT_TRUE(rig.loop.runUntil([&] { return saved; }));
    engine.reset();
    // The loop runs before and after the wait, since work ending on the pool may post back to it.
    rig.loop.runUntilIdle();
    pool.pool().wait();
    rig.loop.runUntilIdle();
}

}  // namespace
}  // namespace velto::kit::test
