// The chat engine under a streaming reply, a big thread load and its cache.
//
// What each line times:
// - deltas/100 and deltas/10000: text deltas through `applyEvents` in frame batches of 8, into the
//   running last message of a loaded thread of 100 or 10,000 messages whose model is open; items per
//   second are deltas. The same cost per delta for both sizes shows that nothing copies the state, the
//   thread or a message per event.
// - install: a 10,000-message thread installed with 100 events replayed on it.
// - cache snapshot: the main-loop part of a cache save (30 threads of 80 messages chosen and copied);
//   it must stay under 16 ms.
// - cache save / cache load: "Chats.json" of that snapshot written and read on the background pool.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/chat/ChatCache.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/foundation/TextDelta.h"
#include "VeltoKit/status/WidgetRefresh.h"

namespace {

using namespace velto::kit;
namespace platform = velto::platform;

constexpr std::size_t replyLimit = 1 << 18;

std::string numbered(char letter, int i) {
    std::string out(1, letter);
    out += std::to_string(i);
    return out;
}

Chat chatAt(std::string id, double at) {
    Chat c;
    c.id = std::move(id);
    c.title = c.id;
    c.createdAt = c.updatedAt = platform::Date{at};
    return c;
}

ChatThread threadOf(const Chat& chat, int count, bool running) {
    ChatThread thread;
    thread.chat = chat;
    for (int i = 0; i < count; ++i) {
        Message m;
        m.id = numbered('m', i);
        m.chatId = chat.id;
        m.text = "A message of an ordinary length, a line or two of words.";
        thread.messages.push_back(std::move(m));
    }
    if (running) {
        thread.messages.back().status = MessageStatus::running();
        thread.messages.back().text.clear();
    }
    return thread;
}

struct Rig {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1750000000}};
    platform::WidgetCenter centre{[this] { return clock.now(); }};
    WidgetRefresh widgets{loop, clock, centre};
    std::shared_ptr<ChatEngine> engine =
        ChatEngine::make(ChatEngineContext{loop, clock, widgets, nullptr}, {.resendWait = platform::Duration(5),
                                                                    .frame = platform::Duration(0.05),
                                                                    .listPace = platform::Duration(0.2),
                                                                    .steadyAfter = platform::Duration(30),
                                                                    .sendRetryWait = platform::Duration(2)});
};

void deltas(benchmark::State& bench) {
    Rig rig;
    const int size = static_cast<int>(bench.range(0));
    const Chat chat = chatAt("c0", 100);
    rig.engine->applyEvents({HubEvent{HubEvent::ChatChanged{chat}}});
    rig.engine->installThread(threadOf(chat, size, true), {});
    auto model = rig.engine->thread(chat.id);
    (void)model->messages();
    const std::string id = numbered('m', size - 1);
    const std::string text(64, 'a');
    std::int64_t offset = 0;
    std::int64_t count = 0;
    for (auto _ : bench) {
        if (static_cast<std::size_t>(offset) >= replyLimit) {
            // The reply starts again: the hub's own message event empties it.
            bench.PauseTiming();
            Message empty;
            empty.id = id;
            empty.chatId = chat.id;
            empty.status = MessageStatus::running();
            rig.engine->applyEvents({HubEvent{HubEvent::MessageChanged{empty}}});
            offset = 0;
            bench.ResumeTiming();
        }
        std::vector<HubEvent> batch;
        batch.reserve(8);
        for (int i = 0; i < 8; ++i) {
            batch.push_back(HubEvent{HubEvent::Delta{TextDelta{chat.id, id, offset, text}}});
            offset += 64;
        }
        rig.engine->applyEvents(std::move(batch));
        count += 8;
    }
    bench.SetItemsProcessed(count);
}
BENCHMARK(deltas)->Arg(100)->Arg(10000);

void install(benchmark::State& bench) {
    Rig rig;
    const Chat chat = chatAt("c0", 100);
    rig.engine->applyEvents({HubEvent{HubEvent::ChatChanged{chat}}});
    const ChatThread thread = threadOf(chat, 10000, true);
    std::vector<HubEvent> replay;
    for (int i = 0; i < 100; ++i)
        replay.push_back(HubEvent{HubEvent::Delta{TextDelta{chat.id, numbered('m', 9999), i * 8, "abcdefgh"}}});
    for (auto _ : bench) rig.engine->installThread(thread, replay);
}
BENCHMARK(install)->Unit(benchmark::kMillisecond);

// 30 loaded threads of 80 messages each, kept in the engine.
void fillThirty(Rig& rig) {
    for (int c = 0; c < 30; ++c) {
        const Chat chat = chatAt(numbered('c', c), 100 + c);
        rig.engine->applyEvents({HubEvent{HubEvent::ChatChanged{chat}}});
        rig.engine->installThread(threadOf(chat, 80, false), {});
    }
}

void cacheSnapshot(benchmark::State& bench) {
    Rig rig;
    fillThirty(rig);
    for (auto _ : bench) benchmark::DoNotOptimize(rig.engine->cacheSnapshot());
}
BENCHMARK(cacheSnapshot)->Unit(benchmark::kMillisecond);

asio::awaitable<void> saveOnce(ChatCache& cache, ChatCache::Contents contents, bool& done) {
    co_await cache.save(std::move(contents));
    done = true;
}

asio::awaitable<void> loadOnce(ChatCache& cache, std::size_t& chats, bool& done) {
    auto read = co_await cache.load();
    chats = read ? read->chats.size() : 0;
    done = true;
}

std::filesystem::path scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-chat-engine-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::filesystem::temp_directory_path() / "bench-chat-engine";
    return pattern;
}

void cacheSave(benchmark::State& bench) {
    Rig rig;
    fillThirty(rig);
    platform::BackgroundPool pool{rig.loop, 1};
    const std::filesystem::path folder = scratch();
    ChatCache cache(folder, pool);
    const ChatCache::Contents contents = rig.engine->cacheSnapshot();
    for (auto _ : bench) {
        bool done = false;
        platform::spawn(rig.loop, saveOnce(cache, contents, done)).detach();
        rig.loop.runUntil([&] { return done; });
    }
    bench.counters["bytes"] = static_cast<double>(std::filesystem::file_size(folder / "Chats.json"));
    std::filesystem::remove_all(folder);
}
BENCHMARK(cacheSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void cacheLoad(benchmark::State& bench) {
    Rig rig;
    fillThirty(rig);
    platform::BackgroundPool pool{rig.loop, 1};
    const std::filesystem::path folder = scratch();
    ChatCache cache(folder, pool);
    bool saved = false;
    platform::spawn(rig.loop, saveOnce(cache, rig.engine->cacheSnapshot(), saved)).detach();
    rig.loop.runUntil([&] { return saved; });
    std::size_t chats = 0;
    for (auto _ : bench) {
        bool done = false;
        platform::spawn(rig.loop, loadOnce(cache, chats, done)).detach();
        rig.loop.runUntil([&] { return done; });
    }
    if (chats != 30) bench.SkipWithError("the cache read back a different list");
    std::filesystem::remove_all(folder);
}
BENCHMARK(cacheLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
