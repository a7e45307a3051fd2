/*
 * Checks which hub events the alert desk turns into an alert, a piece of news, both or neither.
 * Events go in through `hear` along with the chat state and the time. A changed message is
 * remembered as its chat's last reply and may alert at once as a note or a routine card. When the
 * chat later goes from busy to quiet, the desk uses that remembered reply to announce the turn, so
 * the tests hear the message first and call `idle` after it.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/AlertDesk.h"
#include "VeltoKit/chat/ChatState.h"
#include "tests/VeltoKit/chat/ChatTesting.h"

namespace velto::kit {
namespace {

using test::chatAt;
using test::message;

class DeskFixture : public ::testing::Test {
protected:
    AlertDesk desk;
    ChatState state;
    // A fixed time, in seconds since the reference date, so the age of a reply does not depend on
    // the clock.
    platform::Date now{10000};

    void SetUp() override {
        Chat c = chatAt("c1", 1);
        c.title = "Fix the build";
        state.chats = {c};
        state.bots = {test::namedBot(BotID::claude(), "Claude")};
    }
    // A message written `age` seconds before `now`. The default of 10 counts as fresh; the tests
    // use 400 for one that is too old.
    Message reply(std::string id, std::string text, double age = 10) {
        Message m = message(std::move(id), "c1", std::move(text));
        m.createdAt = platform::Date{now.sinceReference - age};
        return m;
    }
    Heard hearMessage(const Message& m) { return desk.hear(HubEvent{HubEvent::MessageChanged{m}}, state, now); }
    // Plays the end of a turn. The desk compares the event with the state, so the state has to
    // hold the busy chat while the event carries the quiet one. Busy is set again on each call, so
    // a test can end several turns.
    Heard idle() {
        Chat busy = state.chats[0];
        busy.busy = true;
        state.chats[0] = busy;
        Chat quiet = busy;
        quiet.busy = false;
        return desk.hear(HubEvent{HubEvent::ChatChanged{quiet}}, state, now);
    }
};

TEST_F(DeskFixture, OnlyFreshBareRepliesAlertAsNotes) {
    Message running = reply("r", "x");
    running.status = MessageStatus::running();
    Message old = reply("o", "x", 400);
    Message inThread = reply("t", "x");
    // This reply is fresh and finished, but the state already holds it, so it is not news.
    state.threads["c1"] = {inThread};
    for (const Message& m : {running, old, inThread}) {
        EXPECT_EQ(hearMessage(m), Heard{}) << m.id;
        // A message that raises no alert is still remembered as the last reply, since the end of
        // the turn needs it.
        EXPECT_EQ(desk.lastReply.at("c1").id, m.id);
    }
    // The alert's body loses the bold marks and the double space, and the sender becomes the
    // subtitle.
    Message note = reply("n", "**Done** with  it");
    note.sender = "Nightly";
    Heard h = hearMessage(note);
    ASSERT_TRUE(h.alert);
    EXPECT_FALSE(h.news);
    EXPECT_EQ(h.alert->kind, ChatAlert::Kind::note);
    EXPECT_EQ(h.alert->subtitle, "Nightly");
    EXPECT_EQ(h.alert->body, "Done with it");
    EXPECT_EQ(h.alert->title, "Fix the build");
    // Unicode's white space, not only ASCII's, parts the words.
    Heard spaced = hearMessage(reply("s", "Done\u00a0\u00a0with\u2003it\u3000 now"));
    ASSERT_TRUE(spaced.alert);
    EXPECT_EQ(spaced.alert->body, "Done with it now");

    Message elsewhere = reply("n", "x");
    elsewhere.chatId = "unknown";
    // The state has no chat with this id, so there is nothing to alert about, yet the reply is
    // remembered under that id.
    EXPECT_EQ(hearMessage(elsewhere), Heard{});
    EXPECT_EQ(desk.lastReply.at("unknown").id, "n");
}

// An open failure alerts with its error. Once `fixedAt` is set the same card counts as a result
// and shows its summary, although its kind still says failure.
TEST_F(DeskFixture, RoutineCards) {
    Message m = reply("card", "");
    m.card = RunCard{};
    m.card->routine = "Backup";
    m.card->summary = "All saved";
    m.card->kind = RunCard::Kind::failure;
    m.card->failure = RunCardFailure{};
    m.card->failure->error = "Disk full";
    Heard h = hearMessage(m);
    EXPECT_EQ(h.alert->kind, ChatAlert::Kind::routineFailed);
    EXPECT_EQ(h.alert->title, "Backup hit a problem");
    EXPECT_EQ(h.alert->body, "Disk full");
    EXPECT_EQ(h.alert->botID, "claude");

    m.id = "card2";
    m.card->failure->fixedAt = platform::Date{1};
    h = hearMessage(m);
    EXPECT_EQ(h.alert->kind, ChatAlert::Kind::result);
    EXPECT_EQ(h.alert->body, "All saved");
}

TEST_F(DeskFixture, IdleTurns) {
    EXPECT_EQ(idle(), Heard{});  // nothing heard yet

    Message done = reply("d", "  ");
    // Having a run marks the message as the answer of a turn rather than a bare note, so its alert
    // comes when the chat goes quiet.
    done.run = MessageRun{};
    hearMessage(done);
    Heard h = idle();
    ASSERT_TRUE(h.alert);
    EXPECT_EQ(h.alert->kind, ChatAlert::Kind::finished);
    // The text is only blanks, which counts as no answer, so a stock sentence fills the body.
    EXPECT_EQ(h.alert->body, "It finished without a written answer.");
    EXPECT_EQ(h.news->spoken(), "Claude finished: Fix the build");

    Message failed = reply("f", "");
    failed.status = MessageStatus::failed();
    failed.run = MessageRun{};
    hearMessage(failed);
    h = idle();
    EXPECT_EQ(h.alert->title, "Claude hit a problem");
    EXPECT_EQ(h.alert->body, "It stopped before finishing.");
    EXPECT_EQ(h.news->kind, ChatNews::Kind::failed);

    // Announced as a note already: news only.
    hearMessage(reply("n", "hello"));
    h = idle();
    EXPECT_TRUE(h.news);
    EXPECT_FALSE(h.alert);

    // The same message id in another chat was never announced there.
    Chat other = chatAt("c2", 1);
    state.chats.push_back(other);
    desk.notes.clear();
    // The last reply of c1 is still n. With only the pair for c2 left in `notes`, the desk has no
    // note of it for c1, and the alert comes again.
    desk.notes.emplace("c2", "n");
    h = idle();
    EXPECT_TRUE(h.alert);
}

TEST_F(DeskFixture, QuestionsAndMainChats) {
    const AcpUpdate ask = test::acp(R"({"sessionUpdate":"_permission_request","title":"Run rm?"})");
    (void)ask;
    HubEvent live = test::updateEvent("c1", "m", 0);
    EXPECT_EQ(desk.hear(live, state, now), Heard{});  // not a permission request

    // In a main chat, the answer to a message sent under someone's name gives neither alert nor
    // news. The thread holds Ana's message just before the answer, which is how the desk can tell
    // whom it was for.
    state.chats[0].main = true;
    Message someone = message("u", "c1", "hi");
    someone.role = Message::Role::you;
    someone.sender = "Ana";
    Message answer = reply("a", "Hi Ana");
    answer.run = MessageRun{};
    state.threads["c1"] = {someone, answer};
    hearMessage(answer);
    EXPECT_EQ(idle(), Heard{});
}

}  // namespace
}  // namespace velto::kit
