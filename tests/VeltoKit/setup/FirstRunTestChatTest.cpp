/*
 * Pins how a first-run test recognises its own chat and judges the answer it gets. The helpers
 * build a prompt and a reply that together count as valid, and the rejected cases each depart from
 * that pair in one way. A successful confirm stores the chat and reply ids in the test object, and
 * evidence later compares a message with that stored reply, so confirm has to come first. The last
 * test carries the object through JSON and back, with and without those ids.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/setup/FirstRunTest.h"

using namespace velto::kit;
using namespace velto::kit::setup;
using velto::platform::Date;

namespace {

Message prompt() {
    Message m;
    m.id = "m1";
    m.chatId = "c1";
    m.role = Message::Role::you;
    m.text = std::string(FirstRunTest::prompt);
    return m;
}

// The defaults make a reply that is accepted: finished, with text, and with a run, since a reply
// lacking a run is turned down.
Message reply(MessageStatus status = MessageStatus::done(), std::string text = "Hello!") {
    Message m;
    m.id = "m2";
    m.chatId = "c1";
    m.role = Message::Role::bot;
    m.text = std::move(text);
    m.status = std::move(status);
    m.run = MessageRun{};
    return m;
}

ChatThread thread(std::vector<Message> messages, BotID bot = BotID::codex()) {
    ChatThread t;
    t.chat.id = "c1";
    t.chat.bot = std::move(bot);
    t.messages = std::move(messages);
    return t;
}

}  // namespace

TEST(FirstRunTestChat, RecognisingTheTestChat) {
    auto switched = reply();
    switched.switched = BotSwitch{};
    auto noRun = reply();
    noRun.run.reset();
    auto otherBot = reply();
    otherBot.run->bot = BotID::claude();
    auto fromSomeone = reply();
    fromSomeone.sender = "pat";
    auto trailing = prompt();
    trailing.text += " ";
    auto group = thread({prompt(), reply()});
    group.chat.members = std::vector<std::string>{"codex", "claude"};
    // The message's own bot is looked at before its run's: codex here outweighs the claude on the
    // run, while otherBot, with the same run and no bot of its own, is refused.
    auto ownBotWins = reply();
    ownBotWins.bot = BotID::codex();
    ownBotWins.run->bot = BotID::claude();
    struct Case {
        std::string name;
        ChatThread thread;
        bool confirmed;
    } cases[] = {
        {"reply without bots of its own", thread({prompt(), reply()}), true},
        {"own bot before the run's", thread({prompt(), ownBotWins}), true},
        {"only the prompt", thread({prompt()}), false},
        {"prompt with a trailing blank", thread({trailing, reply()}), false},
        {"group chat", group, false},
        {"bot switch", thread({prompt(), switched}), false},
        {"no run", thread({prompt(), noRun}), false},
        {"another bot's run", thread({prompt(), otherBot}), false},
        {"from a person", thread({prompt(), fromSomeone}), false},
        {"chat with another bot", thread({prompt(), reply()}, BotID::claude()), false},
        {"reply first", thread({reply(), prompt()}), false},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, because a successful confirm fills chatID and replyID and
        // would carry them into the next case.
        FirstRunTest test(BotID::codex(), "client-1", Date{});
        EXPECT_EQ(test.confirm(c.thread), c.confirmed) << c.name;
        // A refused thread must leave both ids empty, never one of them filled.
        EXPECT_EQ(test.chatID, c.confirmed ? std::optional<std::string>("c1") : std::nullopt) << c.name;
        EXPECT_EQ(test.replyID, c.confirmed ? std::optional<std::string>("m2") : std::nullopt) << c.name;
    }
}

TEST(FirstRunTestChat, EvidenceOfTheReply) {
    using R = FirstRunTest::Replied;
    using W = FirstRunTest::Waiting;
    using F = FirstRunTest::Failed;
    FirstRunTest test(BotID::codex(), "client-1", Date{});
    auto done = reply();
    // With no reply confirmed yet, even a finished message means waiting.
    EXPECT_EQ(test.evidence(&done), FirstRunTest::Evidence(W{}));
    ASSERT_TRUE(test.confirm(thread({prompt(), reply()})));
    auto other = reply();
    // Same content as the confirmed m2 but another id, so it says nothing about the test and the
    // answer stays Waiting.
    other.id = "m3";
    // Only a done status with text left after trimming is a reply: "  Hi there \n" gives "Hi
    // there", while " \n\t " trims to nothing and fails. Stopped and failed end in failure;
    // running and an unknown status keep waiting.
    struct Case {
        Message message;
        FirstRunTest::Evidence evidence;
    } cases[] = {
        {reply(MessageStatus::done(), "  Hi there \n"), R{"Hi there"}},
        {reply(MessageStatus::done(), " \n\t "), F{}},
        {reply(MessageStatus::stopped()), F{}},
        {reply(MessageStatus::failed()), F{}},
        {reply(MessageStatus::running()), W{}},
        {reply(MessageStatus::unknown("later")), W{}},
        {other, W{}},
    };
    for (const auto& c : cases) EXPECT_EQ(test.evidence(&c.message), c.evidence) << c.message.status.rawValue();
    EXPECT_EQ(test.evidence(nullptr), FirstRunTest::Evidence(W{}));
}

TEST(FirstRunTestChat, StoredForm) {
    // The quarter second shows that the stored date keeps its fraction: 1773133500.25 becomes
    // 09:05:00.250Z. Unset chat and reply ids are left out of the JSON, not written as null.
    FirstRunTest test(BotID::unknown("mybot"), "client-1", Date::fromUnix(1773133500.25));
    auto text = velto::platform::json::text(test.toJson());
    EXPECT_EQ(text, R"({"bot":"mybot","clientID":"client-1","startedAt":"2026-03-10T09:05:00.250Z"})");
    auto back = velto::platform::json::decode<FirstRunTest>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, test);
    test.chatID = "c1";
    test.replyID = "m2";
    EXPECT_EQ(velto::platform::json::decode<FirstRunTest>(velto::platform::json::text(test.toJson())).value(), test);
}
