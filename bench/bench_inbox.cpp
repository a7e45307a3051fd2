// The inbox model's list and reply histories at the sizes a busy hub reaches.
//
// What each line times:
// - items/<messages>: the whole list from a feed of 300 waiting entries and 20,000 or 40,000 earlier
//   messages, every other one with a read mark (the marks found through one index per list).
// - shown per keystroke/<messages>: the screen's filter over that list for each prefix of a ten-letter
//   search, typed one letter at a time; items are keystrokes.
// - item replies/<messages>: the reply histories of 300 items whose chats hold 2,000 messages each.
// Items are messages for the list, so 20,000 and 40,000 can be compared (about twice the time).

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "VeltoKit/mail/InboxMail.h"
#include "tests/fakes/RecordingHub.h"

namespace {

using namespace velto;
using namespace velto::kit;

std::string iso(double s) { return platform::iso8601::writeSeconds(platform::Date{s}); }

// Builds the hub's answer as JSON text. With a count of 4 it holds m0 to m3, where m0 and m3 are
// "ask" and the others "notice", and read marks for m0 and m2.
std::string messagesReply(long count) {
    std::string out = R"({"earlier":[)";
    for (long i = 0; i < count; ++i) {
        out += (i ? "," : "") + std::string(R"({"key":"m)") + std::to_string(i) + R"(","kind":")" +
               (i % 3 ? "notice" : "ask") + R"(","from":"Scout","subject":"Weekly garden report )" +
               std::to_string(i) + R"(","preview":"All beds watered","result":"Done","at":")" + iso(1000.0 + i) + R"("})";
    }
    out += R"(],"marks":[)";
    // Stepping by two from 0 still lets the test on i drop the comma before the first mark only.
    for (long i = 0; i < count; i += 2)
        out += (i ? "," : "") + std::string(R"({"key":"m)") + std::to_string(i) + R"(","readAt":")" + iso(5000) + R"("})";
    return out + "]}";
}

// Entries 0, 4, 8 and so on are approvals, the rest questions. The 300 entries share 30 chats, ten
// to each: entries 7 and 37 both point at chat7. BM_ItemReplies builds its chats under the same
// ids, so the two must change together.
Feed waitingFeed() {
    Feed feed;
    for (int i = 0; i < 300; ++i) {
        FeedEntry e;
        e.key = "ask:" + std::to_string(i);
        e.kind = i % 4 ? FeedKind::question : FeedKind::approval;
        e.why = "Scout asks: Which bed gets the sweet potatoes " + std::to_string(i) + "?";
        e.setPlain(std::nullopt);
        e.detail = "Planting plan for spring";
        e.at = platform::Date{2000.0 + i};
        e.from.botName = "Scout";
        e.thread = ItemThread{"chat" + std::to_string(i % 30), "claude", "", ItemThread::Kind::source};
        feed.rows.push_back(e);
    }
    return feed;
}

// Members are built in the order declared: the clock needs the loop, and the model needs
// everything above it. The model comes last, so it also lets go of its share first, while the
// others still exist.
struct HeldInbox {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{10000}};
    ReadingPace pace;
    HubSignals signals;
    std::shared_ptr<test::RecordingHub> hub = std::make_shared<test::RecordingHub>();
    platform::MemoryDefaults defaults;
    std::shared_ptr<InboxMail> model;

    explicit HeldInbox(long messages) {
        model = InboxMail::make(HubReaderContext{loop, clock, pace, signals}, hub, defaults);
        // The answer has to be in place before the refresh runs. Running the loop until idle
        // inside the constructor keeps the loading out of the timed loops.
        hub->reply("inbox.messages", messagesReply(messages));
        auto task = platform::spawn(loop, model->earlier->refresh());
        loop.runUntilIdle();
    }
};

void BM_Items(benchmark::State& state) {
    HeldInbox inbox(state.range(0));
    // Made an optional once here, so that turning the feed into one isn't timed on each pass.
    const std::optional<Feed> feed = waitingFeed();
    std::size_t count = 0;
    for (auto _ : state) {
        auto items = inbox.model->items(feed);
        count = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["items"] = static_cast<double>(count);
}

void BM_ShownPerKeystroke(benchmark::State& state) {
    HeldInbox inbox(state.range(0));
    const auto items = inbox.model->items(waitingFeed());
    inbox.model->setShowsDone(true);
    // The titles say "sweet potatoes" with a blank, so prefixes up to "sweet" occur in them letter
    // for letter, while "sweetp" and longer ones don't.
    const std::string word = "sweetpotat";
    for (auto _ : state) {
        // One pass types the whole word, so the time reported is for ten searches; the items
        // processed give the rate per keystroke. An empty search is never timed.
        for (std::size_t n = 1; n <= word.size(); ++n) {
            inbox.model->setSearch(word.substr(0, n));
            auto shown = inbox.model->shown(items);
            benchmark::DoNotOptimize(shown);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(word.size()));
}

void BM_ItemReplies(benchmark::State& state) {
    HeldInbox inbox(state.range(0));
    const auto all = inbox.model->items(waitingFeed());
    // Needs a list of at least 300 items, and counts on the waiting entries being at its front,
    // since only their chats are built below.
    const std::vector<MailItem> items(all.begin(), all.begin() + 300);
    std::map<std::string, ChatRead> chats;
    for (int c = 0; c < 30; ++c) {
        ChatRead read;
        read.messages.emplace();
        for (int i = 0; i < 2000; ++i)
            read.messages->emplace_back("c" + std::to_string(c) + "-" + std::to_string(i), i % 2 == 0,
                                        i % 2 ? "## Planted\nThe sweet potatoes went into bed " + std::to_string(i)
                                              : "Which bed? " + std::to_string(i),
                                        MessageStatus::done(), platform::Date{1500.0 + i}, std::nullopt);
        chats["chat" + std::to_string(c)] = std::move(read);
    }
    // Returns a copy of the whole chat, 2,000 messages, whatever date is asked for, and that
    // copying is part of the time. An id outside chat0 to chat29 makes at() throw.
    const InboxMail::ReadChat read = [&](const std::string& chat, const std::optional<platform::Date>&) {
        return chats.at(chat);
    };
    const InboxMail::NameOf nameOf = [](const std::string& bot) { return bot; };
    for (auto _ : state) {
        auto replies = inbox.model->itemReplies(items, read, nameOf);
        benchmark::DoNotOptimize(replies);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

BENCHMARK(BM_Items)->Name("items")->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownPerKeystroke)->Name("shown per keystroke")->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
// One size is enough here: the work counted is the 300 items, and the argument only sets how many
// earlier messages the inbox loads.
BENCHMARK(BM_ItemReplies)->Name("item replies")->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
