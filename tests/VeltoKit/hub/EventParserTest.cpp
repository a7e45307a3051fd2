/*
 * Feeds stream lines to an EventParser and checks which events, ids and log lines come out. feed
 * plays the consumer: it hands every line to a parser, stores each id in a StreamCursor and turns
 * each event into a short name, so that a whole stream compares as a list of strings. A known
 * event is given out at its data line, without waiting for the empty line that ends the record,
 * and it carries the id read before it.
 */
#include "VeltoKit/hub/EventParser.h"

#include <gtest/gtest.h>

#include "Platform/log/LogCapture.h"
#include "VeltoKit/hub/StreamCursor.h"

using namespace velto::kit;
using velto::platform::LogCapture;

namespace {

const std::string chat = R"({"chat":{"id":"c1","bot":"claude","title":"T","preview":"","busy":false,)"
                         R"("createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"}})";
const std::string bot = R"({"id":"claude","name":"C","machine":"m","online":true})";

// Kinds without a branch here come out as "other", so an event nobody expected still shows up in a
// comparison.
std::string nameOf(const HubEvent& e) {
    if (e.is<HubEvent::Alive>()) return "alive";
    if (e.is<HubEvent::ChatChanged>()) return "chat:" + e.as<HubEvent::ChatChanged>().chat.id;
    if (e.is<HubEvent::Tasks>()) return "tasks";
    if (e.is<HubEvent::ChatRemoved>()) return "chat-removed:" + e.as<HubEvent::ChatRemoved>().id;
    if (e.is<HubEvent::Bots>()) return "bots:" + std::to_string(e.as<HubEvent::Bots>().bots.size());
    return "other";
}

struct Fed {
    std::vector<std::string> events;
    // None when no id reached the cursor.
    std::optional<std::string> stored;
    std::vector<std::string> logs;
};

Fed feed(const std::vector<std::string>& lines) {
    // Made before the parser, so it catches what the parser logs on each line.
    LogCapture log;
    StreamCursor cursor;
    Fed out;
    // Takes everything at once, as a consumer that keeps up would.
    EventParser parser([&](EventParser::Output o) {
        if (o.id) cursor.store(*o.id);
        if (o.event) out.events.push_back(nameOf(*o.event));
    });
    for (const auto& l : lines) parser.line(l);
    out.stored = cursor.stored();
    out.logs = log.messages("HubClient");
    return out;
}

}  // namespace

TEST(EventParser, RecordsEventsAndIds) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V lines;
        V events;
        std::optional<std::string> stored;
    };
    // In the last row the literal is split before the b, since \xffb would be read as one hex
    // escape; the lone 0xFF byte comes out as U+FFFD, the bytes EF BF BD. In the row before it,
    // the carriage return and the control byte rule out the later ids, and the earlier 3 stands.
    std::vector<Case> cases{
        {"a whole record", {"event: chat", "id: 7", "data: " + chat, ""}, {"chat:c1"}, "7"},
        {"an id alone is stored at the record's end", {"id: 5", ""}, {}, "5"},
        {"comments are signs of life", {": ping", ":"}, {"alive", "alive"}, std::nullopt},
        {"no space after the colon", {"event:chat-removed", "data:{\"id\":\"r\"}"}, {"chat-removed:r"}, std::nullopt},
        {"only one space is dropped", {"event:  tasks", "data: x"}, {}, std::nullopt},
        {"bare signals never read their data", {"event: tasks", "data: not json at all"}, {"tasks"}, std::nullopt},
        {"a name without data yields nothing", {"event: tasks", ""}, {}, std::nullopt},
        {"an unknown name still stores its id", {"event: mystery", "id: 8", "data: {}"}, {}, "8"},
        {"field names keep their case", {"Event: chat", "data: " + chat, "EVENT: tasks", "data: x"}, {}, std::nullopt},
        {"lines without a colon and other fields are ignored", {"event", "retry: 10", "event: tasks", "data: x"},
         {"tasks"}, std::nullopt},
        {"a second data line is ignored", {"event: chat", "data: " + chat, "data: " + chat}, {"chat:c1"}, std::nullopt},
        {"data without a name is ignored", {"data: " + chat, ""}, {}, std::nullopt},
        {"a name doesn't carry into the next record", {"event: chat", "id: 6", "", "data: " + chat, ""}, {}, std::nullopt},
        {"the later id of a record wins", {"id: 1", "id: 2", "event: tasks", "data: x"}, {"tasks"}, "2"},
        {"an id that can't go back in a header is left out", {"id: 3", "id: 4\r5", "id: 6\x01", ""}, {}, "3"},
        {"ill-formed UTF-8 in an id is repaired", {"id: a\xff" "b", ""}, {}, "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) {
        auto fed = feed(c.lines);
        EXPECT_EQ(fed.events, c.events) << c.name;
        EXPECT_EQ(fed.stored, c.stored) << c.name;
        // Ignored lines and unknown names aren't failures, so no row may log anything.
        EXPECT_TRUE(fed.logs.empty()) << c.name;
    }
}

TEST(EventParser, EachEventCarriesItsRecordsId) {
    std::vector<std::pair<std::string, std::optional<std::string>>> outs;
    EventParser parser([&](EventParser::Output o) { outs.emplace_back(o.event ? nameOf(*o.event) : "-", o.id); });
    for (std::string l : {"event: tasks", "id: 1", "data: x", ""}) parser.line(l);
    using P = std::pair<std::string, std::optional<std::string>>;
    // One output only: the empty line after the data line has nothing left to hand on.
    EXPECT_EQ(outs, (std::vector<P>{{"tasks", "1"}}));
    // A record without an event hands its id on alone, after its data line or at its end.
    outs.clear();
    for (std::string l : {"event: mystery", "id: 2", "data: {}", "id: 3", ""}) parser.line(l);
    // Id 2 goes with the data line of the unknown event and id 3 with the empty line, each by
    // itself.
    EXPECT_EQ(outs, (std::vector<P>{{"-", "2"}, {"-", "3"}}));
    // A name pending at the empty line holds the id back.
    outs.clear();
    for (std::string l : {"event: chat", "id: 4", ""}) parser.line(l);
    EXPECT_TRUE(outs.empty());
}

TEST(EventParser, UnreadableDataIsSkippedWithALogLine) {
    auto fed = feed({"event: message", "id: 9", R"(data: {"message":5})", "", "event: chat", "data: " + chat});
    // The message that is a number costs just its own record: the id 9 is still stored and the
    // chat after it is read.
    EXPECT_EQ(fed.events, std::vector<std::string>{"chat:c1"});
    EXPECT_EQ(fed.stored, "9");
    ASSERT_EQ(fed.logs.size(), 1u);
    EXPECT_TRUE(fed.logs[0].starts_with("Skipped a stream record it couldn't read: ")) << fed.logs[0];

    // The decoder quotes the bad value; a secret in it doesn't reach the log.
    auto secret = feed({"event: message", R"(data: {"message":{"id":"m","chatId":"c","role":"you","text":"","status":"done",)"
                        R"("createdAt":"sk-abcdefghijklmnopqrstuv","updatedAt":"2024-05-01T10:00:00Z"}})"});
    ASSERT_EQ(secret.logs.size(), 1u);
    EXPECT_EQ(secret.logs[0].find("sk-abc"), std::string::npos) << secret.logs[0];
    EXPECT_NE(secret.logs[0].find("[hidden]"), std::string::npos) << secret.logs[0];

    auto bots = feed({"event: bots", R"(data: {"bots":[)" + bot + R"(,{"id":"x"},7]})"});
    // Of the three entries only claude is whole; {"id":"x"} lacks fields and 7 is no object, so
    // one bot is kept and two are counted.
    EXPECT_EQ(bots.events, std::vector<std::string>{"bots:1"});
    EXPECT_EQ(bots.logs, std::vector<std::string>{"Left out 2 bot(s) this build can't read"});
}
