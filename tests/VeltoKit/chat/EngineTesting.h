#pragma once
// A chat engine on a test loop and manual clock, over a recording hub that answers the engine's reads
// with values per chat and can hold them until the test lets them go.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/hub/DeviceNetwork.h"
#include "VeltoKit/hub/HubHello.h"
#include "VeltoKit/status/WidgetRefresh.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/fakes/MemoryUnsentStore.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/TempDir.h"

namespace velto::kit::test {

class EngineHub : public velto::test::RecordingHub {
public:
    using Thread = platform::Result<ChatThread, HubFailure>;

    std::optional<HubHello> helloReply = HubHello{2, 2};
    std::optional<HubFailure> helloFailure;
    platform::Result<std::vector<Chat>, HubFailure> chatList = std::vector<Chat>{};
    // Per chat, answered in order; the last one answers every later read.
    std::map<std::string, std::deque<Thread>> threads;
    // (chat, after) of every thread read, in order.
    std::vector<std::pair<std::string, std::optional<std::string>>> threadReads;
    std::vector<std::string> marks;
    // Read marks fail while this is above zero, one per call.
    int marksFailing = 0;
    int chatReads = 0;

    // Calls of the name ("hello", "chats", "thread", "markRead") wait until let go, oldest first.
    void park(const std::string& name) { parked_[name]; }
    // Stops holding the name and lets every waiting call go.
    void unpark(const std::string& name) {
        while (letGo(name)) {
        }
        parked_.erase(name);
    }
    bool letGo(const std::string& name) {
        auto it = parked_.find(name);
        if (it == parked_.end() || it->second.empty()) return false;
        auto gate = it->second.front();
        it->second.pop_front();
        gate->cancel();
        return true;
    }
    std::size_t parked(const std::string& name) const {
        auto it = parked_.find(name);
        return it == parked_.end() ? 0 : it->second.size();
    }

    using RecordingHub::thread;
    HubAPI::Call<std::optional<HubHello>> hello() override {
        co_await wait("hello");
        if (helloFailure) co_return *helloFailure;
        co_return helloReply;
    }
    HubAPI::Call<std::vector<Chat>> chats() override {
        ++chatReads;
        co_await wait("chats");
        co_return chatList;
    }
    HubAPI::Call<ChatThread> thread(std::string chatId) override { co_return co_await read(std::move(chatId), std::nullopt); }
    HubAPI::Call<ChatThread> thread(std::string chatId, Text after) override {
        co_return co_await read(std::move(chatId), std::move(after));
    }
    HubAPI::Call<Done> markRead(std::string chatId) override {
        marks.push_back(chatId);
        co_await wait("markRead");
        if (marksFailing > 0) {
            --marksFailing;
            co_return HubFailure(HubError::unreachable());
        }
        co_return Done{};
    }

private:
    asio::awaitable<void> wait(const std::string& name) {
        if (!parked_.count(name)) co_return;
        auto gate = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                         asio::steady_timer::time_point::max());
        parked_[name].push_back(gate);
        asio::error_code ignored;
        co_await gate->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    HubAPI::Call<ChatThread> read(std::string chatId, Text after) {
        threadReads.emplace_back(chatId, after);
        co_await wait("thread");
        auto it = threads.find(chatId);
        if (it == threads.end() || it->second.empty()) co_return HubFailure(HubError::server("No such chat."));
        Thread answer = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        co_return answer;
    }
    std::map<std::string, std::deque<std::shared_ptr<asio::steady_timer>>> parked_;
};

inline ChatThread threadOf(const Chat& chat, std::vector<Message> messages) {
    ChatThread t;
    t.chat = chat;
    t.messages = std::move(messages);
    return t;
}

// Messages "<prefix>1" .. "<prefix>n" of a chat, settled.
inline std::vector<Message> messages(const std::string& chat, int n, const std::string& prefix = "m") {
    std::vector<Message> out;
    for (int i = 1; i <= n; ++i) out.push_back(message(prefix + std::to_string(i), chat, "text " + std::to_string(i)));
    return out;
}

struct EngineFixture : ::testing::Test {
    platform::MainLoop loop;
    platform::BackgroundPool pool{loop, 1};
    velto::test::TempDir home;
    platform::ManualClock clock{loop, platform::Date{1750000000}};
    platform::WidgetCenter centre{[this] { return clock.now(); }};
    WidgetRefresh widgets{loop, clock, centre};
    std::shared_ptr<EngineHub> hub = std::make_shared<EngineHub>();
    std::shared_ptr<velto::test::MemoryUnsentStore> store =
        std::make_shared<velto::test::MemoryUnsentStore>(home / "Unsent");
    std::shared_ptr<ChatEngine> engine;
    std::vector<ChatEngineField> told;
    // This device's network as engines made from here on see it; none: they watch nothing.
    std::shared_ptr<DeviceNetwork> network;

    std::shared_ptr<ChatEngine> make(bool withClient = true, bool withStore = true, bool keepsChats = false,
                                     platform::Duration frame = platform::Duration(0.05)) {
        ChatEngineContext context{loop, clock, widgets, nullptr};
        context.pool = &pool;
        context.network = network;
        auto made = ChatEngine::make(context, {.client = withClient ? hub : nullptr,
                                               .store = withStore ? store : nullptr,
                                               .resendWait = platform::Duration(5),
                                               .frame = frame,
                                               .listPace = platform::Duration(0.2),
                                               .retryPause = &ChatEngine::retryPause,
                                               .steadyAfter = platform::Duration(30),
                                               .sendRetryWait = platform::Duration(2),
                                               .keepsChats = keepsChats});
        made->observe([this](ChatEngineField f) { told.push_back(f); });
        return made;
    }
    void SetUp() override { engine = make(); }
    void TearDown() override {
        engine.reset();
        loop.runUntilIdle();
        // A cache write still on the pool answers a task on the loop; let it end while the pool's
        // strands can still be let go, not when the loop goes after the pool.
        pool.pool().wait();
        loop.runUntilIdle();
    }

    // Runs a coroutine of the engine as a task; the loop then runs until nothing is left to do.
    void run(platform::Awaitable<void> work) {
        platform::spawn(loop, std::move(work)).detach();
        loop.runUntilIdle();
    }
    void advance(double seconds) {
        clock.advance(platform::Duration(seconds));
        loop.runUntilIdle();
    }
    std::size_t toldOf(ChatEngineField f) const { return static_cast<std::size_t>(std::count(told.begin(), told.end(), f)); }
    // Events applied as the hub would send them, one batch.
    void apply(std::vector<HubEvent> events) {
        engine->applyEvents(std::move(events));
        loop.runUntilIdle();
    }
    // The chat in the list and its thread loaded, as a read would leave them.
    void installOne(const Chat& c, std::vector<Message> ms) {
        engine->applyEvents({HubEvent{HubEvent::ChatChanged{c}}});
        engine->installThread(threadOf(c, std::move(ms)), {});
        loop.runUntilIdle();
    }
    HubEvent chatEvent(const Chat& c) { return HubEvent{HubEvent::ChatChanged{c}}; }
    HubEvent messageEvent(const Message& m) { return HubEvent{HubEvent::MessageChanged{m}}; }
};

}  // namespace velto::kit::test
