// The engine over the real hub client on the loopback fake hub: connect, catch up, read the shown chat
// and follow the live stream.

#include <memory>

#include <gtest/gtest.h>

#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/status/WidgetRefresh.h"
#include "tests/support/LoopbackHub.h"

namespace velto::kit::test {
namespace {

// The id goes into the JSON unescaped, so it must not contain quotes or backslashes.
std::string chatJson(const std::string& id) {
    return R"({"id":")" + id +
           R"(","bot":"claude","title":"Plans","preview":"","busy":false,"createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
}
// The chat id is fixed to c1, so these messages fit only that chat. The text is inserted unescaped
// too.
std::string messageJson(const std::string& id, const std::string& text) {
    return R"({"id":")" + id + R"(","chatId":"c1","role":"bot","text":")" + text +
           R"(","status":"done","createdAt":"2024-05-01T10:00:00Z","updatedAt":"2024-05-01T10:00:00Z"})";
}

TEST(ChatEngineLoopback, connectsCatchesUpAndFollowsTheStream) {
    velto::test::LoopbackHub rig;
    // The centre and the widgets refer to the rig's clock and loop, so the rig is declared first
    // and destroyed last.
    platform::WidgetCenter centre{[&rig] { return rig.clock.now(); }};
    WidgetRefresh widgets{rig.loop, rig.clock, centre};
    rig.hub.reply("GET", "/api/v1/hello", 200, R"({"protocol":2,"minAppProtocol":2})");
    rig.hub.reply("GET", "/api/v1/chats", 200, R"({"chats":[)" + chatJson("c1") + "]}");
    rig.hub.reply("GET", "/api/v1/chats/c1", 200,
                  R"({"chat":)" + chatJson("c1") + R"(,"messages":[)" + messageJson("m1", "first") + "]}");
    // The stream is set up before the engine starts, so it is there when the client asks for it.
    auto feed = rig.hub.stream();
    auto client = std::make_shared<HubClient>(rig.client());
    ChatEngineContext context{rig.loop, rig.clock, widgets, nullptr, rig.signals};
    auto engine = ChatEngine::make(context, {.client = client,
                                             .resendWait = platform::Duration(5),
                                             .frame = platform::Duration(0),
                                             .listPace = platform::Duration(0.2),
                                             .steadyAfter = platform::Duration(30),
                                             .sendRetryWait = platform::Duration(2)});
    // Set before the start so that catching up also reads this chat, which the wait below depends
    // on.
    engine->setShowing("c1");
    auto start = platform::spawn(rig.loop, engine->start());
    // Being live alone is not enough, because the chat's messages come from a request of their
    // own.
    ASSERT_TRUE(rig.loop.runUntil([&] {
        return engine->connection() == HubConnection::live && engine->state().threads.count("c1") > 0;
    }));
    EXPECT_EQ(engine->fit(), HubFit::fits);
    EXPECT_EQ(engine->chats().size(), 1u);
    // A server-sent event ends at the blank line, so without the last newline it would not be
    // delivered.
    feed->send("event: message\nid: 1\ndata: {\"message\":" + messageJson("m2", "second") + "}\n\n");
    ASSERT_TRUE(rig.loop.runUntil([&] { return engine->state().threads.at("c1").size() == 2; }));
    EXPECT_EQ(engine->state().threads.at("c1").back().text, "second");
    // The engine goes first and the loop runs once more, so its tasks can unwind while the rig
    // they use still exists.
    engine.reset();
    rig.loop.runUntilIdle();
}

}  // namespace
}  // namespace velto::kit::test
