// The chat state under a busy stream: 2,000 chats and an open thread of 10,000 messages, the last of
// which is a running reply.
//
// What each line times:
// - delta ascii / delta emoji: one 64-byte text delta applied at the held end of the reply, which grows
//   to 1 MB and then starts again; the held length is kept, so a delta costs its own length.
// - recount ascii / recount emoji: the same append beside a fresh count of the whole reply in UTF-16
//   units, as a delta would cost without the held length (the reply is 0.5 MB long on average).
// - chat to top: one `chat` event that moves the oldest chat to the top of the 2,000.
// - questions while growing: `questions(in:)` of the open thread after its reply gained one more
//   session update; the question cache looks only at the new one.

#include <benchmark/benchmark.h>

#include <string>

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/foundation/TextDelta.h"

namespace {

using namespace velto::kit;

constexpr size_t replyLimit = 1 << 20;

// "c12": spelt out, as g++ 12 warns of a bound it can't see on a concatenated temporary.
std::string numbered(char letter, int i) {
    std::string out(1, letter);
    out += std::to_string(i);
    return out;
}

Chat chatAt(std::string id, double at) {
    Chat c;
    c.id = std::move(id);
    c.title = c.id;
    c.createdAt = c.updatedAt = velto::platform::Date{at};
    return c;
}

ChatState busyState() {
    ChatState state;
    std::vector<Chat> chats;
    for (int i = 0; i < 2000; ++i) chats.push_back(chatAt(numbered('c', i), 2000 - i));
    state.setChats(chats);
    ChatThread thread;
    thread.chat = chats.front();
    for (int i = 0; i < 10000; ++i) {
        Message m;
        m.id = numbered('m', i);
        m.chatId = thread.chat.id;
        m.text = "A message of an ordinary length, a line or two of words.";
        thread.messages.push_back(std::move(m));
    }
    thread.messages.back().status = MessageStatus::running();
    thread.messages.back().text.clear();
    state.setThread(thread);
    return state;
}

std::string piece(bool emoji) {
    std::string out;
    while (out.size() < 64) out += emoji ? "ab \xF0\x9F\x98\x80 " : "abcdefgh";
    return out.substr(0, emoji ? 64 - 64 % 8 : 64);
}

void streamDeltas(benchmark::State& bench, bool emoji, bool recount) {
    ChatState state = busyState();
    const std::string text = piece(emoji);
    const int64_t units = utf16Length(text);
    const std::string chat = state.chats.front().id, id = "m9999";
    int64_t offset = 0;
    for (auto _ : bench) {
        Message& reply = state.threads.at(chat).back();
        if (reply.text.size() >= replyLimit) {
            bench.PauseTiming();
            reply.text.clear();
            state.streamedLength.clear();
            offset = 0;
            bench.ResumeTiming();
        }
        if (recount) {
            benchmark::DoNotOptimize(utf16Length(reply.text));
            reply.text += text;
        } else {
            state.apply(HubEvent{HubEvent::Delta{TextDelta{chat, id, offset, text}}});
        }
        offset += units;
    }
    bench.SetItemsProcessed(bench.iterations());
    bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(text.size()));
}

void deltaAscii(benchmark::State& s) { streamDeltas(s, false, false); }
void deltaEmoji(benchmark::State& s) { streamDeltas(s, true, false); }
void recountAscii(benchmark::State& s) { streamDeltas(s, false, true); }
void recountEmoji(benchmark::State& s) { streamDeltas(s, true, true); }

void chatToTop(benchmark::State& bench) {
    ChatState state = busyState();
    double now = 5000;
    for (auto _ : bench) {
        Chat moved = state.chats.back();
        moved.updatedAt = velto::platform::Date{++now};
        state.apply(HubEvent{HubEvent::ChatChanged{std::move(moved)}});
    }
    bench.SetItemsProcessed(bench.iterations());
}

void questionsWhileGrowing(benchmark::State& bench) {
    ChatState state = busyState();
    QuestionCache::reset();
    const std::string chat = state.chats.front().id;
    auto request = velto::platform::json::decode<AcpUpdate>(
        R"({"sessionUpdate":"_permission_request","requestId":"r1","title":"Run the tests"})");
    auto step = velto::platform::json::decode<AcpUpdate>(R"({"sessionUpdate":"tool_call","toolCallId":"t","title":"ls"})");
    state.threads.at(chat).back().updates.push_back(*request);
    for (auto _ : bench) {
        auto& updates = state.threads.at(chat).back().updates;
        if (updates.size() >= 20000) {
            bench.PauseTiming();
            auto& kept = updates.edit();
            kept.erase(kept.begin() + 1, kept.end());
            bench.ResumeTiming();
        }
        updates.push_back(*step);
        benchmark::DoNotOptimize(state.questions(chat));
    }
    bench.SetItemsProcessed(bench.iterations());
}

}  // namespace

BENCHMARK(deltaAscii)->Name("delta ascii");
BENCHMARK(deltaEmoji)->Name("delta emoji");
BENCHMARK(recountAscii)->Name("recount ascii");
BENCHMARK(recountEmoji)->Name("recount emoji");
BENCHMARK(chatToTop)->Name("chat to top");
BENCHMARK(questionsWhileGrowing)->Name("questions while growing");

BENCHMARK_MAIN();
