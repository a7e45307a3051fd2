#pragma once
// A recording hub for the bots' models: answers come from a queue per action before the table's reply,
// and the actions named slow take a second on the manual clock, so a test holds a reply open.

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unicode/locid.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/Chat.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit::bots_testing {

struct QueuedHub : test::RecordingHub {
    explicit QueuedHub(platform::Clock& clock) : clock(clock) {}
    platform::Clock& clock;
    std::map<std::string, std::deque<platform::Result<std::string, HubFailure>>> queued;
    std::set<std::string> slow;

    using RecordingHub::action;
    HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input) override {
        auto reply = co_await RecordingHub::action(name, std::move(input));
        if (auto& q = queued[name]; !q.empty()) {
            reply = q.front();
            q.pop_front();
        }
        if (slow.contains(name)) co_await clock.sleep(std::chrono::seconds(1));
        co_return reply;
    }
    // The inputs of one action as compact JSON texts, in order.
    std::vector<std::string> sent(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& c : callsOf(name)) out.push_back(platform::json::text(c.input));
        return out;
    }
    std::vector<std::string> clientIds(const std::string& name) const {
        std::vector<std::string> out;
        for (const auto& c : callsOf(name)) out.push_back(c.input.value("clientId", ""));
        return out;
    }
};

// Client ids "id-1", "id-2", ... in the order they are made.
struct CountedIds {
    int made = 0;
    std::string operator()() { return "id-" + std::to_string(++made); }
};

// A bot with a name and nothing else of note.
inline Bot namedBot(BotID id, std::string name) {
    Bot b = platform::json::decode<Bot>(R"({"id":"hermes","name":"","machine":"","online":false})").value();
    b.id = std::move(id);
    b.name = std::move(name);
    return b;
}

// A chat of a bot, titled "Chat <id>", made and updated at `at`.
inline Chat chatAt(std::string id, double at, BotID bot = BotID::claude()) {
    Chat c;
    c.id = std::move(id);
    c.bot = std::move(bot);
    c.title = "Chat " + c.id;
    c.createdAt = platform::Date{at};
    c.updatedAt = platform::Date{at};
    return c;
}

// Lists and words in English, whatever the machine's locale.
inline void pinEnglish() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
}

}  // namespace velto::kit::bots_testing
