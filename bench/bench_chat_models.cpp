// The chat models under a long stream.
//
// What each line times:
// - work log: `WorkLogCache::log` of a running message after each of 10,000 updates (text chunks, with a
//   tool step every 50), beside a builder fed the whole list on every call.
// - message model: a reply that grows in 20-byte deltas (each a text delta and its chunk update), as the
//   engine hands it over: `letWordsGo`, the state's copy grows, `take`, then `parts`. The mean cost of a
//   delta around 64 KB and around 1 MB; the take (the model's copy) and the read are also shown apart.
//   Then the takes and the reads of a whole reply streamed so, at two sizes four times apart, and their
//   ratios (about 4 when a read costs its delta's bytes, about 16 when it costs the reply). The same for a
//   running message whose log ends in something other than a note: 100 (400) tool steps, each started,
//   given two pieces of output and ended, and thinking streamed in 20-byte pieces, 64 KB (256 KB).
// - open chat: `ChatThreadModel::refresh` of 10,000 messages: the first build, a rebuild with anything
//   changed, and refreshes that name the one growing message.
// - picture marks: `PictureMarks::removing` of one 1 MB line of "![", and `removingPictureMarks` of a
//   streaming reply's whole snapshot, per delta around 64 KB and around 1 MB (the message model with a
//   file above cleans only the blocks that froze since the last delta).

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/ChatThreadModel.h"
#include "VeltoKit/chat/MessageModel.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/feeds/PictureMarks.h"
#include "VeltoKit/worklog/ReplyBlocks.h"

using namespace velto::kit;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

AcpUpdate update(const std::string& json) {
    auto u = velto::platform::json::decodeWith<AcpUpdate>(json, [](const velto::platform::json::Obj& o) { return AcpUpdate::read(o); });
    if (!u) {
        std::printf("unread update: %s\n", json.c_str());
        std::exit(1);
    }
    return std::move(u).value();
}
AcpUpdate chunk(const std::string& text) {
    const nlohmann::json j = {{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", text}}}};
    return update(j.dump());
}
AcpUpdate thought(const std::string& text) {
    const nlohmann::json j = {{"sessionUpdate", "agent_thought_chunk"}, {"content", {{"type", "text"}, {"text", text}}}};
    return update(j.dump());
}
AcpUpdate toolUpdate(int i, const char* status, const std::string& output) {
    nlohmann::json j = {{"sessionUpdate", "tool_call_update"}, {"toolCallId", "t" + std::to_string(i)}, {"status", status}};
    if (!output.empty()) j["output"] = output;
    return update(j.dump());
}
AcpUpdate tool(int i) {
    return update(R"({"sessionUpdate":"tool_call","toolCallId":"t)" + std::to_string(i) +
                  R"(","kind":"read","title":"Read","status":"completed"})");
}

// Markdown of paragraphs, lists, code and picture marks.
std::string replyText(std::size_t size) {
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i) {
        switch (i % 4) {
            case 0: out += "## Part " + std::to_string(i) + "\n\nSome *bold* words and a span run on, then plain words.\n\n"; break;
            case 1: out += "- first item with words\n- second item\n\n"; break;
            case 2: out += "```\nint main() { return 0; }\n```\n\n"; break;
            default: out += "A closing line with a picture ![shot](/tmp/shot.png) in it.\n\n"; break;
        }
    }
    out.resize(size);
    return out;
}

Message running(std::string chat, std::string id) {
    Message m;
    m.id = std::move(id);
    m.chatId = std::move(chat);
    m.role = Message::Role::bot;
    m.status = MessageStatus::running();
    return m;
}

void workLog() {
    constexpr int count = 10000;
    std::vector<AcpUpdate> updates;
    for (int i = 0; i < count; ++i) updates.push_back(i % 50 == 49 ? tool(i) : chunk("words of the reply "));
    Message m = running("c1", "m1");
    auto cache = std::make_shared<WorkLogCache>(400);
    double kept = 0, rebuilt = 0, keptLast = 0, rebuiltLast = 0;
    for (int i = 0; i < count; ++i) {
        m.updates.push_back(updates[static_cast<std::size_t>(i)]);
        auto t0 = Clock::now();
        const auto& log = cache->log(m).log;
        const double k = since(t0);
        t0 = Clock::now();
        WorkLogBuilder builder;
        for (const AcpUpdate& u : m.updates) builder.add(u);
        const double r = since(t0);
        if (builder.log().items.size() != log.items.size()) std::puts("the logs differ");
        kept += k;
        rebuilt += r;
        if (i >= count - 100) keptLast += k, rebuiltLast += r;
    }
    std::printf("work log, 10,000 updates one at a time: cache %.1f ms in all (%.2f us a call at the end), "
                "rebuild per call %.0f ms (%.0f us a call at the end)\n",
                kept / 1000, keptLast / 100, rebuilt / 1000, rebuiltLast / 100);
}

struct DeltaCost {
    double take = 0, read = 0;
};

// A model over a reply already `size` bytes long, then 256 deltas more.
DeltaCost messageDeltas(std::size_t size, bool files) {
    const std::string text = replyText(size + 256 * 20);
    auto cache = std::make_shared<WorkLogCache>(400);
    Message state = running("c1", "m1");
    if (files) {
        Attachment a;
        a.id = "a1";
        a.mimeType = "image/png";
        state.attachments.push_back(a);
    }
    for (std::size_t at = 0; at < size; at += 20) {
        state.text += text.substr(at, 20);
        state.updates.push_back(chunk(text.substr(at, 20)));
    }
    MessageModel model(state, cache);
    (void)model.parts();
    DeltaCost cost;
    constexpr int deltas = 256;
    for (int i = 0; i < deltas; ++i) {
        const std::string piece = text.substr(size + static_cast<std::size_t>(i) * 20, 20);
        auto t0 = Clock::now();
        model.letWordsGo();
        state.text += piece;
        state.updates.push_back(chunk(piece));
        model.take(state);
        cost.take += since(t0);
        t0 = Clock::now();
        const auto& parts = model.parts();
        cost.read += since(t0);
        if (!parts.answering) std::puts("not answering");
    }
    cost.take /= deltas;
    cost.read /= deltas;
    return cost;
}

// The takes and the reads while a reply of `size` bytes streams in 20-byte deltas behind a few tool steps.
DeltaCost streamedReads(std::size_t size) {
    const std::string text = replyText(size);
    auto cache = std::make_shared<WorkLogCache>(400);
    Message state = running("c1", "m1");
    for (int i = 0; i < 20; ++i) state.updates.push_back(tool(i));
    MessageModel model(state, cache);
    DeltaCost cost;
    for (std::size_t at = 0; at < size; at += 20) {
        const std::string piece = text.substr(at, 20);
        auto t0 = Clock::now();
        model.letWordsGo();
        state.text += piece;
        state.updates.push_back(chunk(piece));
        model.take(state);
        cost.take += since(t0);
        t0 = Clock::now();
        const auto& parts = model.parts();
        cost.read += since(t0);
        if (!parts.answering) std::puts("not answering");
    }
    return cost;
}

// The reads of a running message fed `updates` one at a time, as the engine hands them over.
double readsOf(const std::vector<AcpUpdate>& updates) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message state = running("c1", "m1");
    MessageModel model(state, cache);
    double read = 0;
    for (const AcpUpdate& u : updates) {
        model.letWordsGo();
        state.updates.push_back(u);
        model.take(state);
        const auto t0 = Clock::now();
        const auto& parts = model.parts();
        read += since(t0);
        if (parts.answering) std::puts("answering");
    }
    return read;
}

std::vector<AcpUpdate> toolSteps(int steps) {
    std::vector<AcpUpdate> out;
    const std::string piece(64, 'o');
    for (int i = 0; i < steps; ++i) {
        out.push_back(tool(i));
        out.push_back(toolUpdate(i, "in_progress", piece));
        out.push_back(toolUpdate(i, "in_progress", piece));
        out.push_back(toolUpdate(i, "completed", ""));
    }
    return out;
}

std::vector<AcpUpdate> thinking(std::size_t size) {
    std::vector<AcpUpdate> out;
    for (std::size_t at = 0; at < size; at += 20) out.push_back(thought("some thought words.."));
    return out;
}

void messageModel() {
    for (bool files : {false, true}) {
        const DeltaCost small = messageDeltas(64 << 10, files);
        const DeltaCost large = messageDeltas(1 << 20, files);
        std::printf("message model%s, 20-byte deltas: around 64 KB %.1f us a delta (take %.1f, read %.1f); "
                    "around 1 MB %.1f us (take %.1f, read %.1f)\n",
                    files ? " with a file" : "", small.take + small.read, small.take, small.read,
                    large.take + large.read, large.take, large.read);
    }
    const DeltaCost small = streamedReads(64 << 10), large = streamedReads(256 << 10);
    std::printf("message model, a reply streamed in 20-byte deltas: takes 64 KB %.1f ms, 256 KB %.1f ms, ratio %.1f; "
                "reads 64 KB %.1f ms, 256 KB %.1f ms, ratio %.1f\n",
                small.take / 1000, large.take / 1000, large.take / small.take, small.read / 1000, large.read / 1000,
                large.read / small.read);
    const double fewSteps = readsOf(toolSteps(100)), manySteps = readsOf(toolSteps(400));
    std::printf("message model, reads of a log of tool steps fed an update at a time: 100 steps %.1f ms, 400 steps %.1f ms, "
                "ratio %.1f\n",
                fewSteps / 1000, manySteps / 1000, manySteps / fewSteps);
    const double shortThought = readsOf(thinking(64 << 10)), longThought = readsOf(thinking(256 << 10));
    std::printf("message model, reads of thinking streamed in 20-byte pieces: 64 KB %.1f ms, 256 KB %.1f ms, ratio %.1f\n",
                shortThought / 1000, longThought / 1000, longThought / shortThought);
}

void openChat() {
    constexpr int count = 10000;
    std::vector<Message> messages;
    for (int i = 0; i < count; ++i) {
        Message m = running("c1", "m" + std::to_string(i));
        m.role = i % 2 ? Message::Role::bot : Message::Role::you;
        m.status = MessageStatus::done();
        m.text = "A message of a long chat, number " + std::to_string(i) + ", with a few words.";
        if (i % 2) m.updates.push_back(chunk("words of the reply"));
        messages.push_back(std::move(m));
    }
    messages.back().status = MessageStatus::running();
    Chat chat;
    chat.id = "c1";
    auto cache = std::make_shared<WorkLogCache>(400);
    ChatThreadModel model("c1", cache);
    auto t0 = Clock::now();
    model.refresh(chat, &messages);
    const double first = since(t0);
    t0 = Clock::now();
    model.refresh(chat, &messages);
    const double again = since(t0);
    const std::set<std::string> changed{messages.back().id};
    constexpr int refreshes = 2000;
    t0 = Clock::now();
    for (int i = 0; i < refreshes; ++i) {
        model.message(messages.back().id)->letWordsGo();
        messages.back().text += "more words ";
        messages.back().updates.push_back(chunk("more words "));
        model.refresh(chat, &messages, changed);
    }
    const double each = since(t0) / refreshes;
    std::printf("open chat of 10,000 messages: first build %.1f ms, rebuild %.1f ms, one-message refresh %.1f us "
                "(%.0f a second)\n",
                first / 1000, again / 1000, each, 1e6 / each);
}

void pictureMarks() {
    std::string line;
    line.reserve(1 << 20);
    while (line.size() + 2 <= (1u << 20)) line += "![";
    auto t0 = Clock::now();
    const std::string kept = PictureMarks::removing(line);
    std::printf("picture marks on one 1 MB line of \"![\": %.1f ms%s\n", since(t0) / 1000,
                kept.size() == line.size() ? "" : " (changed)");

    for (std::size_t size : {std::size_t(64) << 10, std::size_t(1) << 20}) {
        const std::string text = replyText(size + 256 * 20);
        MarkdownReader reader(text.substr(0, size));
        double total = 0;
        for (int i = 0; i < 256; ++i) {
            reader.append(std::string_view(text).substr(size + static_cast<std::size_t>(i) * 20, 20));
            const ReplyBlocks shot = reader.snapshot();
            t0 = Clock::now();
            const ReplyBlocks clean = removingPictureMarks(shot);
            total += since(t0);
            if (clean.blocks().empty()) std::puts("no blocks");
        }
        std::printf("picture marks of a whole snapshot, per delta of a %s reply: %.1f us\n", size == (64u << 10) ? "64 KB" : "1 MB",
                    total / 256);
    }
}

}  // namespace

int main() {
    workLog();
    messageModel();
    openChat();
    pictureMarks();
    return 0;
}
