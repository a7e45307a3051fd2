/*
 * Checks what ScreenParts puts into a snapshot for bots and chats, and which trouble lines it
 * gives. Tables feed chat state, connection and route in directly, without an engine. The bots and
 * chat tables start from a snapshot in the error state, so a state that was set can be told from
 * one that was left alone. The last test goes through a ChatEngine on a manual clock and shows
 * that the engine's own state reaches the same results.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/ChatTitle.h"
#include "VeltoKit/screens/ScreenParts.h"
#include "VeltoKit/status/StatusWords.h"
#include "VeltoKit/status/WidgetRefresh.h"

using namespace velto::kit;

namespace {

// The texts are pasted into the JSON as they are, so an id or name with a quote or backslash would
// not be read.
Bot botNamed(const char* id, const char* name) {
    return velto::test::mustRead<Bot>(std::string(R"({"id":")") + id + R"(","name":")" + name +
                                      R"(","machine":"studio","online":true})");
}

TEST(ScreenPartsTest, BotsCountTheChoicesAndListOrOpenOne) {
    ChatState known;
    known.setBots({botNamed("claude", "Claude at home"), botNamed("scout", "Scout")});
    // Both bot records say online, yet only claude counts as online below: the status comes from
    // this function, not from the record.
    auto status = [](const BotID& id) { return id == BotID::claude() ? StatusWord::online : StatusWord::offline; };
    struct Case {
        const char* name;
        ChatState state;
        std::optional<BotID> open;
        std::map<std::string, std::int64_t> counts;
        std::vector<std::string> ids, visible;
        std::optional<std::string> item;
        std::string title;
    };
    // The counts cover the whole choice even when one bot is open, and then no rows are listed.
    // Before the hub names any bots the three providers stand in, and an open bot that the state
    // doesn't know gets its display name.
    const std::vector<Case> cases = {
        {"known bots listed by their names", known, std::nullopt, {{"bots", 2}, {"online", 1}},
         {"claude", "scout"}, {"Claude at home", "Scout"}, std::nullopt, ""},
        {"before the hub listed any: the three providers", ChatState{}, std::nullopt, {{"bots", 3}, {"online", 1}},
         {"hermes", "claude", "codex"}, {status::displayName(BotID::hermes()), status::displayName(BotID::claude()),
                                         status::displayName(BotID::codex())}, std::nullopt, ""},
        {"an opened bot the state knows", known, BotID::fromRaw("scout"), {{"bots", 2}, {"online", 1}}, {}, {},
         "scout", "Scout"},
        {"an opened bot it doesn't", known, BotID::codex(), {{"bots", 2}, {"online", 1}}, {}, {}, "codex",
         status::displayName(BotID::codex())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSnapshot snap;
        snap.state = ScreenState::error;
        ScreenParts::bots(c.state, status, c.open, snap);
        EXPECT_EQ(snap.counts, c.counts);
        EXPECT_EQ(snap.ids, c.ids);
        EXPECT_EQ(snap.visible, c.visible);
        EXPECT_EQ(snap.item, c.item);
        EXPECT_EQ(snap.title, c.title);
        EXPECT_EQ(snap.state, ScreenState::error) << "left as it was";
    }
}

// Created and updated get the same time, so a chat made here never looks changed since it was
// made.
Chat chatAt(std::string id, double at) {
    Chat c;
    c.id = std::move(id);
    c.title = "Chat " + c.id;
    c.createdAt = c.updatedAt = velto::platform::Date{at};
    return c;
}

ChatState chatsOf(std::vector<Chat> chats) {
    ChatState state;
    state.chats = std::move(chats);
    return state;
}

TEST(ScreenPartsTest, ChatFollowsTheRouteAndTheEnginesChats) {
    Chat first = chatAt("c1", 2000);
    // Long on purpose: the last check needs a title whose short form differs from it.
    first.title = "Can you please fix the flaky build on the studio machine today";
    first.project = "p1";
    first.busy = true;
    Chat second = chatAt("c2", 1000);
    const ChatState none;
    const ChatState two = chatsOf({first, second});
    const std::optional<std::string> noText;
    const std::optional<std::string> project = "p9";
    using C = HubConnection;
    struct Case {
        const char* name;
        // A reference, so the states have to be named locals that outlive the table; a temporary
        // would be gone before the loop runs.
        const ChatState& state;
        HubConnection connection;
        std::vector<Chat> listed;
        std::optional<Route> route;
        ScreenState shown;  // from "error" before
        std::vector<std::string> texts;
        std::map<std::string, std::int64_t> counts;
        std::vector<std::string> ids;
        std::optional<std::string> item, project;
        std::string title;
    };
    // With no chats held, the list is loading only while connecting, and empty for the other
    // connections. Counts come from the chats held and rows from the listed ones. A route to a
    // missing chat is still loading when none are held, but not found when others are. A held chat
    // shows its own project "p1", while a new chat takes "p9" from the reads.
    const std::vector<Case> cases = {
        {"list before any chat, connecting", none, C::connecting, {}, std::nullopt, ScreenState::loading, {},
         {{"chats", 0}, {"working", 0}}, {}, std::nullopt, std::nullopt, ""},
        {"list before any chat, live", none, C::live, {}, std::nullopt, ScreenState::empty, {},
         {{"chats", 0}, {"working", 0}}, {}, std::nullopt, std::nullopt, ""},
        {"list before any chat, lost", none, C::lost, {}, std::nullopt, ScreenState::empty, {},
         {{"chats", 0}, {"working", 0}}, {}, std::nullopt, std::nullopt, ""},
        {"list before any chat, refused", none, C::refused, {}, std::nullopt, ScreenState::empty, {},
         {{"chats", 0}, {"working", 0}}, {}, std::nullopt, std::nullopt, ""},
        {"list before any chat, not joined", none, C::notJoined, {}, std::nullopt, ScreenState::empty, {},
         {{"chats", 0}, {"working", 0}}, {}, std::nullopt, std::nullopt, ""},
        {"chats held, nothing listed: ready", two, C::connecting, {}, std::nullopt, ScreenState::ready, {},
         {{"chats", 2}, {"working", 1}}, {}, std::nullopt, std::nullopt, ""},
        {"the listed rows, not the engine's", two, C::live, {second}, std::nullopt, ScreenState::ready, {},
         {{"chats", 2}, {"working", 1}}, {"c2"}, std::nullopt, std::nullopt, ""},
        {"a held chat", two, C::lost, {}, Route::chat("c1"), ScreenState::error, {}, {}, {}, "c1", "p1",
         first.title},
        {"a chat not yet loaded, none held", none, C::live, {}, Route::chat("c7"), ScreenState::loading, {}, {}, {},
         "c7", std::nullopt, ""},
        {"a chat not found among others", two, C::live, {}, Route::chat("c7"), ScreenState::error,
         {"Chat not found"}, {}, {}, "c7", std::nullopt, ""},
        {"a new chat with an unknown bot", two, C::live, {}, Route::new_(BotID::fromRaw("scout")),
         ScreenState::error, {}, {}, {}, "new:scout", "p9", "New chat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSnapshot snap;
        snap.state = ScreenState::error;
        auto texts = ScreenParts::chat(ScreenParts::ChatReads{c.state, c.connection, noText, project}, c.listed,
                                       c.route, snap);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(snap.state, c.shown);
        EXPECT_EQ(snap.counts, c.counts);
        EXPECT_EQ(snap.ids, c.ids);
        EXPECT_EQ(snap.item, c.item);
        EXPECT_EQ(snap.project, c.project);
        EXPECT_EQ(snap.title, c.title);
        EXPECT_TRUE(snap.errors.empty());
    }
    // The listed row's title is its short form.
    ScreenSnapshot snap;
    ScreenParts::chat(ScreenParts::ChatReads{two, C::live, noText, project}, {first}, std::nullopt, snap);
    EXPECT_EQ(snap.visible, std::vector<std::string>{ChatTitle::short_(first.title)});
    // If the short form were equal to the full title, the check above would pass even without any
    // shortening.
    EXPECT_NE(snap.visible[0], first.title);
}

TEST(ScreenPartsTest, TroubleGivesTheProblemThenTheConnections) {
    const ChatState state;
    const std::optional<std::string> problem = "Couldn't save the unsent messages";
    const std::optional<std::string> none;
    using C = HubConnection;
    struct Case {
        HubConnection connection;
        const std::optional<std::string>& problem;
        std::vector<std::string> texts;
    };
    // The saved problem comes before the connection's line. Only lost and refused add a line;
    // connecting and not joined stay silent.
    const std::vector<Case> cases = {
        {C::live, none, {}},
        {C::connecting, none, {}},
        {C::notJoined, problem, {*problem}},
        {C::lost, none, {"Can't reach the Velto server"}},
        {C::refused, problem, {*problem, "Your Velto turned this app off"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenParts::trouble(ScreenParts::ChatReads{state, c.connection, c.problem, none}), c.texts);
}

TEST(ScreenPartsTest, ChatAndTroubleReadAnEngine) {
    velto::platform::MainLoop loop;
    velto::platform::ManualClock clock{loop, velto::platform::Date{1750000000}};
    velto::platform::WidgetCenter centre{[&clock] { return clock.now(); }};
    // The loop, clock, centre and widgets are declared before the engine that is given them, so
    // they are still there when it goes.
    WidgetRefresh widgets{loop, clock, centre};
    auto engine = ChatEngine::make(ChatEngineContext{loop, clock, widgets, nullptr},
                                   {.resendWait = velto::platform::Duration(5),
                                    .frame = velto::platform::Duration(0.05),
                                    .listPace = velto::platform::Duration(0.2),
                                    .steadyAfter = velto::platform::Duration(30),
                                    .sendRetryWait = velto::platform::Duration(2)});
    ScreenSnapshot snap;
    EXPECT_TRUE(ScreenParts::chat(*engine, {}, std::nullopt, snap).empty());
    EXPECT_EQ(snap.state, ScreenState::loading) << "connecting, no chats";
    // The chat is handed straight to the engine, with no connection made, so the ready state below
    // comes from holding a chat while still connecting.
    engine->applyEvents({HubEvent{HubEvent::ChatChanged{chatAt("c1", 10)}}});
    engine->setNewChatProject("p2");
    engine->setProblem("A problem");
    ScreenParts::chat(*engine, {}, std::nullopt, snap);
    EXPECT_EQ(snap.state, ScreenState::ready);
    EXPECT_EQ(snap.counts.at("chats"), 1);
    ScreenParts::chat(*engine, {}, Route::new_(BotID::codex()), snap);
    EXPECT_EQ(snap.project, "p2");
    // The engine holds "c1" by now; with no chats held, the same route would be loading and give
    // no text.
    EXPECT_EQ(ScreenParts::chat(*engine, {}, Route::chat("gone"), snap), std::vector<std::string>{"Chat not found"});
    EXPECT_EQ(ScreenParts::trouble(*engine), std::vector<std::string>{"A problem"});
    // The engine is let go first, and the loop then finishes what is still queued while the clock
    // and widgets exist.
    engine.reset();
    loop.runUntilIdle();
}

}  // namespace
