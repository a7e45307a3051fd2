// Decodes one large generated chat thread (10,000 messages, each with a run, attachments and three
// tool-call session updates with content) into ChatThread with the kit's readers, and times, on the
// same bytes, the parse alone with simdjson's DOM parser and with nlohmann-json.
//
// What each time holds:
// - decode: simdjson's parse plus building the whole ChatThread (every string copied out of the parser).
// - simdjson parse: the parse alone into a reused parser, as the decode's parse is; nothing to free.
// - nlohmann parse: the parse into its DOM.
// The bytes sit in a string with simdjson's padding as spare room after them (as a body read into a
// buffer with room to spare has it), so both the decode and the bare simdjson parse read them in
// place; one more line times the decode of a plain view, which copies them into a padded buffer first.
// Freeing the thread or nlohmann's DOM is left out of the two ratios; the last two lines put it back
// in for both.
// One more line reads the same thread the way the kit reads a chat: HubClient's thread(_:) from a hub
// on a loopback port (HTTP, the body read into one buffer with the padding to spare, then decoded in
// place), freeing each result inside the timing as a caller that drops it pays.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/hub/HubClient.h"

namespace {

using velto::kit::ChatThread;

std::string words(std::mt19937& rng, std::size_t n) {
    static const char* pool[] = {"the", "build", "passes", "now", "after", "fixing", "a", "race", "in", "the",
                                 "scheduler", "and", "its", "tests", "café", "naïve", "résumé", "é", "—", "ok"};
    std::string out;
    while (out.size() < n) {
        if (!out.empty()) out += ' ';
        out += pool[rng() % std::size(pool)];
    }
    return out;
}

std::string time(int seconds) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "2024-05-%02dT%02d:%02d:%02d.%03dZ", 1 + (seconds / 86400) % 28, (seconds / 3600) % 24,
                  (seconds / 60) % 60, seconds % 60, seconds % 1000);
    return buf;
}

std::string quoted(const std::string& s) { return nlohmann::json(s).dump(); }

std::string toolCall(std::mt19937& rng, int i, int k, int t) {
    std::string id = "call_" + std::to_string(i) + "_" + std::to_string(k);
    return R"({"sessionUpdate":"tool_call","toolCallId":")" + id + R"(","title":"Run tests","kind":"execute",)" +
           R"("status":"completed","at":")" + time(t) + R"(","rawInput":{"command":"npm test",)" +
           R"("description":"Run tests"},"locations":[{"path":"/src/app.ts"}],)" +
           R"("content":[{"type":"content","content":{"text":)" + quoted(words(rng, 24)) + R"(}},)" +
           R"({"type":"diff","path":"/src/app.ts","oldText":)" + quoted(words(rng, 12)) +
           R"(,"newText":)" + quoted(words(rng, 12)) + R"(}],"rawOutput":{"exit_code":0}})";
}

std::string generateThread(int count) {
    std::mt19937 rng(7);
    std::string out = R"({"chat":{"id":"chat-1","bot":"claude","title":"Scheduler","project":"site","preview":"ok",)"
                      R"("busy":false,"unread":true,"checking":[],"createdAt":"2024-05-01T10:00:00Z",)"
                      R"("updatedAt":"2024-05-01T10:00:00Z"},"messages":[)";
    for (int i = 0; i < count; ++i) {
        int t = i * 37;
        if (i) out += ',';
        out += R"({"id":"msg-)" + std::to_string(i) + R"(","chatId":"chat-1","role":")" + (i % 2 ? "bot" : "you") +
               R"(","text":)" + quoted(words(rng, 40)) + R"(,"status":"done","activity":["Read 3 files","Ran the tests"],)";
        out += R"("updates":[)" + toolCall(rng, i, 0, t) + "," + toolCall(rng, i, 1, t + 1) + "," + toolCall(rng, i, 2, t + 2) + "],";
        out += R"("attachments":[{"id":"att-)" + std::to_string(i) +
               R"(-1","mimeType":"image/png","width":1280,"height":800,"kind":"image","name":"screen.png","size":183422,"thumbnail":true},)"
               R"({"id":"att-)" + std::to_string(i) +
               R"(-2","mimeType":"application/pdf","kind":"pdf","name":"report.pdf","size":48211}],)";
        out += R"("run":{"id":"run-)" + std::to_string(i) + R"(","bot":"claude","status":"done","queuedAt":")" + time(t) +
               R"(","startedAt":")" + time(t + 1) + R"(","firstUpdateAt":")" + time(t + 2) + R"(","endedAt":")" + time(t + 30) +
               R"("},"bot":"claude","createdAt":")" + time(t) + R"(","updatedAt":")" + time(t + 31) + R"("})";
    }
    out += R"(],"settings":{"model":"fast"},"page":{"older":true,"newer":false}})";
    return out;
}

const std::string& bytes() {
    static const std::string b = [] {
        std::string text = generateThread(10000);
        std::string padded;
        padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        padded.append(text);
        return padded;
    }();
    return b;
}

velto::platform::json::PaddedBytes paddedBytes() {
    velto::platform::json::PaddedBytes p(bytes());
    if (!p.padded) std::abort();
    return p;
}

void decodeThread(benchmark::State& state) {
    const std::string& b = bytes();
    for (auto _ : state) {
        auto thread = velto::platform::json::decode<ChatThread>(paddedBytes());
        if (!thread || thread->messages.size() != 10000) state.SkipWithError("the thread didn't read whole");
        benchmark::DoNotOptimize(thread);
        // Freeing the thread is not part of reading it.
        state.PauseTiming();
        { auto gone = std::move(thread); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

// The same from a plain view of the bytes: the reader copies them into its padded buffer first.
void decodeThreadFromView(benchmark::State& state) {
    const std::string_view b = bytes();
    for (auto _ : state) {
        auto thread = velto::platform::json::decode<ChatThread>(b);
        if (!thread || thread->messages.size() != 10000) state.SkipWithError("the thread didn't read whole");
        benchmark::DoNotOptimize(thread);
        state.PauseTiming();
        { auto gone = std::move(thread); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

// The same, with freeing each result inside the timing, as a caller that drops it pays.
void decodeThreadAndFree(benchmark::State& state) {
    const std::string& b = bytes();
    for (auto _ : state) {
        auto thread = velto::platform::json::decode<ChatThread>(paddedBytes());
        if (!thread || thread->messages.size() != 10000) state.SkipWithError("the thread didn't read whole");
        benchmark::DoNotOptimize(thread);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void nlohmannParseAndFree(benchmark::State& state) {
    const std::string& b = bytes();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(b);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void simdjsonParse(benchmark::State& state) {
    const std::string& b = bytes();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // In place, as the decode parses: the string has the padding as spare room.
        auto doc = parser.parse(b.data(), b.size(), false);
        if (doc.error()) state.SkipWithError("simdjson refused the thread");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

void nlohmannParse(benchmark::State& state) {
    const std::string& b = bytes();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(b);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        { auto gone = std::move(doc); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

// A hub on a loopback port that answers the chat's GET with the thread's bytes, streamed from where
// they are.
class LoopbackHub {
public:
    LoopbackHub() {
        server_.Get("/api/v1/chats/chat-1", [](const httplib::Request&, httplib::Response& res) {
            const std::string& b = bytes();
            res.set_content_provider(b.size(), "application/json",
                                     [&b](size_t offset, size_t length, httplib::DataSink& sink) {
                                         return sink.write(b.data() + offset, std::min(length, b.size() - offset));
                                     });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHub() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

void threadFromLoopbackHub(benchmark::State& state) {
    LoopbackHub hub;
    velto::platform::MainLoop loop;
    velto::platform::SystemClock clock(loop);
    velto::platform::HttpSession::Options options;
    options.threads = 2;
    auto session = std::make_shared<velto::platform::HttpSession>(options);
    auto address = *velto::platform::Url::parse("http://127.0.0.1:" + std::to_string(hub.port()));
    velto::kit::HubClient client(address, "vk_bench_key", session, false, nullptr, clock);
    for (auto _ : state) {
        std::optional<velto::platform::Result<ChatThread, velto::kit::HubFailure>> out;
        auto task = velto::platform::spawn(loop, [](velto::kit::HubClient& c, auto& o) -> asio::awaitable<void> {
            o.emplace(co_await c.thread("chat-1"));
        }(client, out));
        loop.runUntil([&] { return out.has_value(); }, std::chrono::seconds(60));
        if (!out || !out->ok() || (*out)->messages.size() != 10000) state.SkipWithError("the thread didn't come whole");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

// A few rounds each, so the parsers' buffers are warm as they are in use.
BENCHMARK(decodeThread)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(simdjsonParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(decodeThreadFromView)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(decodeThreadAndFree)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(nlohmannParseAndFree)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5);
BENCHMARK(threadFromLoopbackHub)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->UseRealTime();

// Keeps each benchmark's best time per iteration over its repetitions (the least disturbed by other
// work on the machine) so the ratios can be printed after the table.
class Keeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double t = r.real_accumulated_time / double(r.iterations);
            auto [it, fresh] = seconds.emplace(r.run_name.function_name, t);
            if (!fresh) it->second = std::min(it->second, t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("thread of %.1f MB\n", double(bytes().size()) / 1e6);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    double decode = keeper.seconds["decodeThread"], simd = keeper.seconds["simdjsonParse"],
           nlo = keeper.seconds["nlohmannParse"];
    if (decode <= 0 || simd <= 0 || nlo <= 0) return 1;
    double mb = double(bytes().size()) / 1e6;
    std::printf("decode into ChatThread %.0f MB/s\n", mb / decode);
    std::printf("simdjson DOM parse %.0f MB/s\n", mb / simd);
    std::printf("nlohmann parse %.0f MB/s\n", mb / nlo);
    std::printf("decode/simdjson-parse ratio %.2f\n", decode / simd);
    std::printf("nlohmann-parse/decode ratio %.2f\n", nlo / decode);
    if (double view = keeper.seconds["decodeThreadFromView"]; view > 0)
        std::printf("decode from a plain view (copied into a padded buffer first) %.0f MB/s\n", mb / view);
    // Beside them, both with freeing their result inside the timing.
    double decodeFree = keeper.seconds["decodeThreadAndFree"], nloFree = keeper.seconds["nlohmannParseAndFree"];
    if (decodeFree > 0 && nloFree > 0) {
        std::printf("decode and free %.0f MB/s, nlohmann parse and free %.0f MB/s\n", mb / decodeFree, mb / nloFree);
        std::printf("with freeing: decode/simdjson-parse ratio %.2f, nlohmann/decode ratio %.2f\n", decodeFree / simd,
                    nloFree / decodeFree);
    }
    if (double hub = keeper.seconds["threadFromLoopbackHub"]; hub > 0)
        std::printf("thread(_:) from a loopback hub, read, decoded and freed %.0f MB/s (bare decode %.0f MB/s, decode "
                    "and free %.0f MB/s)\n",
                    mb / hub, mb / decode, decodeFree > 0 ? mb / decodeFree : 0.0);
    benchmark::Shutdown();
    return 0;
}
