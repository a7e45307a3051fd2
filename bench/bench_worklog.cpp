// Folds a generated bot turn into a work log and words its steps: 50,000 updates (chunks, thoughts, 2,000
// tool calls with streamed output, diffs, plans, usage, asks), then one command streaming 10 MB in 1 KB
// pieces, then the step lines twice through one cache. Prints the rates, the first and last 1,000 updates
// against each other, the cost of a 1 KB piece, both cache passes and the peak memory. Then each path
// that must cost only its input runs at two sizes four times apart, with the ratio of the two times
// (about 4 when the work is linear, about 16 when it grows with the square).

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/worklog/StepView.h"
#include "VeltoKit/worklog/WorkLog.h"

using namespace velto;
using namespace velto::kit;
using Clock = std::chrono::steady_clock;

namespace {

AcpUpdate read(const std::string& line) {
    auto u = platform::json::decodeWith<AcpUpdate>(line, [](const platform::json::Obj& o) { return AcpUpdate::read(o); });
    if (!u) {
        std::fprintf(stderr, "unreadable update: %s\n", line.c_str());
        std::exit(1);
    }
    return std::move(u.value());
}

std::vector<AcpUpdate> turn(std::size_t count) {
    std::vector<AcpUpdate> out;
    out.reserve(count);
    std::size_t call = 0;
    const std::string piece(200, 'o');
    for (std::size_t i = 0; out.size() < count; ++i) {
        const std::string id = "call-" + std::to_string(call);
        const std::string head = R"({"sessionUpdate":"tool_call","toolCallId":")" + id + R"(",)";
        switch (i % 25) {
        case 0: out.push_back(read(R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"thinking about it "}})")); break;
        case 1: out.push_back(read(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Working on it. "}})")); break;
        case 2:
            // One call a round, of four sorts in turn: a command, an edit with a diff, a call of the hub's
            // tool and a web search.
            switch (call % 4) {
            case 0: out.push_back(read(head + R"("title":"npm test","kind":"execute","rawInput":{"command":"/bin/zsh -lc 'npm test'"},"at":"2024-05-01T10:00:00Z"})")); break;
            case 1:
                out.push_back(read(head + R"("title":"Edit","kind":"edit","locations":[{"path":"src/f)" + std::to_string(call % 300) +
                                   R"(.cpp"}],"content":[{"type":"diff","path":"src/g.cpp","oldText":"a","newText":"b"}]})"));
                break;
            case 2: out.push_back(read(head + R"("name":"mcp__velto__velto_do","title":"x","card":{"action":"routine.toggle","args":{"id":"r1","enabled":true}}})")); break;
            default: out.push_back(read(head + R"j("name":"WebSearch","title":"Search \"x\"","content":[{"type":"content","content":{"type":"text","text":"- a (https://a.org)\n- b (https://b.org)"}}]})j")); break;
            }
            break;
        case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            out.push_back(read(R"({"sessionUpdate":"tool_call_update","toolCallId":")" + id + R"(","output":")" + piece + R"("})"));
            break;
        case 11:
            out.push_back(read(R"({"sessionUpdate":"tool_call_update","toolCallId":")" + id +
                               R"(","status":"completed","content":[{"type":"content","content":{"type":"text","text":"tried: a: blocked | b: ok"}}]})"));
            ++call;
            break;
        case 13: out.push_back(read(R"({"sessionUpdate":"plan","entries":[{"content":"one","status":"completed"},{"content":"two","status":"in_progress"}]})")); break;
        case 14: out.push_back(read(R"({"sessionUpdate":"usage_update","used":12345,"size":200000})")); break;
        case 15: out.push_back(read(R"({"sessionUpdate":"_ask_request","requestId":"q)" + std::to_string(i) + R"(","plain":"Go on?"})")); break;
        case 16: out.push_back(read(R"({"sessionUpdate":"_ask_answered","requestId":"q)" + std::to_string(i - 1) + R"(","answer":"Yes"})")); break;
        default: out.push_back(read(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"more words "}})")); break;
        }
    }
    return out;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void printScaling(const char* what, const char* unit, std::size_t small, double smallSeconds, double largeSeconds) {
    std::printf("%s: %zu %s %.2f ms, %zu %s %.2f ms, ratio %.1f\n", what, small, unit, smallSeconds * 1e3, small * 4, unit,
                largeSeconds * 1e3, largeSeconds / smallSeconds);
}

// `n` questions and `n` answers, each pair after a new plan and a note, so every update meets a long log.
double questions(std::size_t n) {
    std::vector<AcpUpdate> updates;
    updates.reserve(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i);
        updates.push_back(read(R"({"sessionUpdate":"plan","entries":[{"content":"step )" + r + R"(","status":"pending"}]})"));
        updates.push_back(read(R"({"sessionUpdate":"_permission_request","requestId":"p)" + r +
                               R"(","options":[{"optionId":"o","name":"Allow","kind":"allow_once"}]})"));
        updates.push_back(read(R"({"sessionUpdate":"_permission_answered","requestId":"p)" + r + R"(","optionId":"o"})"));
        updates.push_back(read(R"({"sessionUpdate":"_ask_answered","requestId":"q)" + r + R"(","answer":"Yes"})"));
    }
    WorkLogBuilder builder;
    const auto t = Clock::now();
    builder.add(updates);
    return seconds(Clock::now() - t);
}

// One call's output of two-byte characters merged in pieces of `piece` bytes, past its bound many times.
double heldOutput(std::size_t piece) {
    std::string text;
    while (text.size() < piece) text += "\u0436";
    const AcpUpdate u = read(R"({"sessionUpdate":"tool_call_update","toolCallId":"c","output":")" + text + R"("})");
    ToolFacts facts("c", 1);
    for (std::size_t i = 0; i * piece < 200'000; ++i) facts.merge(u);
    const auto t = Clock::now();
    for (int i = 0; i < 400; ++i) facts.merge(u);
    return seconds(Clock::now() - t);
}

void scaling() {
    printScaling("questions and answers, one at a time", "pairs", 5000, questions(5000), questions(20000));
    printScaling("two-byte output held past its bound, 400 pieces", "bytes a piece", 256, heldOutput(256), heldOutput(1024));
}

}  // namespace

int main() {
    const std::vector<AcpUpdate> updates = turn(50'000);
    WorkLogBuilder builder;
    std::vector<double> each;
    each.reserve(updates.size());
    const auto start = Clock::now();
    for (const auto& u : updates) {
        const auto t = Clock::now();
        builder.add(u);
        each.push_back(seconds(Clock::now() - t));
    }
    const double total = seconds(Clock::now() - start);
    double first = 0, last = 0;
    for (std::size_t i = 0; i < 1000; ++i) {
        first += each[i];
        last += each[each.size() - 1000 + i];
    }
    std::size_t steps = 0;
    for (const auto& item : builder.log().items)
        if (const auto* t = item.as<WorkItem::Tools>()) steps += t->steps.size();
    std::printf("fold: %zu updates in %.3f s, %.0f updates/s; %zu items, %zu steps, %zu changed files\n", updates.size(), total,
                static_cast<double>(updates.size()) / total, builder.log().items.size(), steps, builder.log().changedFiles.size());
    std::printf("first 1,000 updates %.2f ms, last 1,000 updates %.2f ms\n", first * 1e3, last * 1e3);

    builder.add(read(R"({"sessionUpdate":"tool_call","toolCallId":"stream","title":"tail -f log","kind":"execute"})"));
    const AcpUpdate piece = read(R"({"sessionUpdate":"tool_call_update","toolCallId":"stream","output":")" + std::string(1023, 'x') + R"(\n"})");
    const std::size_t pieces = 10 * 1024;
    const auto streamStart = Clock::now();
    for (std::size_t i = 0; i < pieces; ++i) builder.add(piece);
    const double stream = seconds(Clock::now() - streamStart);
    std::printf("stream: 10 MB in 1 KB pieces in %.3f s, %.1f us a piece\n", stream, stream / static_cast<double>(pieces) * 1e6);

    StepViewCache cache;
    const StepContext context{.botName = [](const std::string& b) { return b; }};
    for (int pass = 1; pass <= 2; ++pass) {
        const auto t = Clock::now();
        std::size_t lines = 0;
        for (const auto& item : builder.log().items)
            if (const auto* tools = item.as<WorkItem::Tools>())
                for (const auto& s : tools->steps) lines += cache.view(s, context).line().size() > 0;
        std::printf("step lines, pass %d: %zu lines in %.3f s\n", pass, lines, seconds(Clock::now() - t));
    }

    scaling();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
