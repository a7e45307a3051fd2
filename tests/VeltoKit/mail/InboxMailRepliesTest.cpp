/*
 * Drives an InboxMail model through typed replies and checks both what reaches the recording hub
 * and what the model remembers. Each test scripts the hub's answers first, calls say, reply or a
 * retry, and settles the loop before reading the outcome, since requests finish only while the
 * loop runs. Client ids count up from ID-1 within each test, so the expected JSON depends on the
 * order of the calls. The last test turns the tracked replies into left-behind items and per-item
 * histories, merging them with lines read from chats.
 */
#include "VeltoKit/mail/InboxMail.h"

#include <gtest/gtest.h>

#include "Platform/foundation/JsonWrite.h"
#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::button;
using mail_testing::entry;
using mail_testing::time;
using Place = MailItem::Place;

// The message list is empty, so the hub's answer doesn't echo the sent words; the tests still
// expect the reply to count as sent.
const std::string threadReply =
    R"({"chat":{"id":"c1","bot":"claude","title":"T","preview":"","busy":false,"createdAt":"2024-05-01T10:00:00Z",)"
    R"("updatedAt":"2024-05-01T10:00:00Z"},"messages":[]})";

// Subject and preview differ on purpose, so the text about the item joins both as
// "Subject\nPreview". The time of 50 comes back later as the lower bound when chats are read.
MailItem itemOf(std::string key, Place place, std::optional<FeedEntry> e) {
    MailItem i;
    i.key = std::move(key);
    i.place = place;
    i.from = "Ava";
    i.subject = "Subject";
    i.preview = "Preview";
    i.at = time(50);
    i.entry = std::move(e);
    return i;
}

struct InboxMailReplies : mail_testing::ModelTest {
    // The input is compared as whole JSON text, so a key that should be absent, such as "bot",
    // fails the test if it appears.
    std::string input(const std::string& name, std::size_t at = 0) {
        return platform::json::text(hub->callsOf(name).at(at).input);
    }
};

TEST_F(InboxMailReplies, WordsGoWhereTheItemSays) {
    FeedEntry typed = entry("ask:1", FeedKind::question, "q");
    // The note, "Your words", is what makes this button take typed text; without it the button
    // would be a plain choice.
    typed.buttons = {button("Reply", "inbox.answer", FeedVerb::answer, "Your words")};
    hub->reply("inbox.answer", "{}");
    model->say("blue please", itemOf("ask:1", Place::needs, typed), std::nullopt);
    settle();
    EXPECT_EQ(input("inbox.answer"), R"({"clientId":"ID-1","note":"blue please"})");
    // Words sent as an answer are not tracked as a reply.
    EXPECT_TRUE(model->replies().empty());

    FeedEntry chatty = entry("c:1", FeedKind::other, "x");
    chatty.chatId = "c1";
    hub->reply("send", threadReply);
    model->say("hello", itemOf("c:1", Place::needs, chatty), std::nullopt);
    // The reply is listed as sending before the loop runs, so the model records it within say
    // itself.
    ASSERT_TRUE(model->replies().at("c:1").at(0).phase.isSending());
    settle();
    EXPECT_EQ(input("send"), R"({"chatId":"c1","text":"hello","attachments":[],"clientId":"ID-2"})");
    const MailReply& r = model->replies().at("c:1").at(0);
    EXPECT_TRUE(r.phase.isSent());
    EXPECT_EQ(r.chat, "c1");
    // The manual clock starts at 10000 and nothing advances it here.
    EXPECT_EQ(r.at, time(10000));

    // A question to a bot: no bot anywhere, so none is named.
    hub->reply("review.ask", R"({"chat":{"id":"ask-c","bot":"codex"}})");
    MailItem closed = itemOf("done:1", Place::done, entry("done:1", FeedKind::other, "x"));
    model->say("why?", closed, std::nullopt);
    settle();
    EXPECT_EQ(input("review.ask"), R"({"key":"done:1","text":"why?","clientId":"ID-3","about":"Subject\nPreview"})");
    // The chat named in the hub's answer is kept under the item's key, and its bot then outranks
    // the one passed to askBot.
    EXPECT_EQ(model->askChats().at("done:1"), (AskChat{"ask-c", "codex"}));
    EXPECT_EQ(model->replies().at("done:1").at(0).about, "Subject\nPreview");
    // Later questions go to the bot of the chat the hub opened.
    EXPECT_EQ(model->askBot(closed, BotID::hermes()), BotID::codex());
    // Three calls give three pairs of haptics in strict order, because each call settles before
    // the next begins.
    EXPECT_EQ(played, (std::vector<Haptic>{Haptic::send, Haptic::success, Haptic::send, Haptic::success,
                                           Haptic::send, Haptic::success}));
}

TEST_F(InboxMailReplies, TheAskBotChain) {
    MailItem plain = itemOf("k", Place::earlier, entry("k", FeedKind::other, "x"));
    EXPECT_EQ(model->askBot(plain, std::nullopt), std::nullopt);
    EXPECT_EQ(model->askBot(plain, BotID::hermes()), BotID::hermes());
    // The entry's own ask chat outranks the fallback bot: hermes is passed, yet claude is chosen.
    plain.entry->askChat = AskChat{"e-chat", "claude"};
    EXPECT_EQ(model->askBot(plain, BotID::hermes()), BotID::claude());

    hub->reply("review.ask", R"({"chat":{"id":"x","bot":"claude"}})");
    MailItem snoozed = itemOf("s", Place::snoozed, entry("s", FeedKind::other, "x"));
    model->say("q", snoozed, BotID::hermes());
    settle();
    EXPECT_EQ(input("review.ask"), R"({"key":"s","text":"q","clientId":"ID-1","bot":"hermes","about":"Subject\nPreview"})");
}

// One reply makes three requests here: the first fails, a retry succeeds, and retryReply sends it
// once more. The three retries that must do nothing are caught by the counts.
TEST_F(InboxMailReplies, RetriesKeepTheReplyId) {
    hub->fail("review.ask", HubFailure(HubError::failing("Busy")));
    const MailItem item = itemOf("k", Place::earlier, std::nullopt);
    model->say("first", item, std::nullopt);
    settle();
    const std::string id = model->replies().at("k").at(0).id;
    ASSERT_TRUE(model->replies().at("k").at(0).phase.isFailed());

    // Holding the request keeps the reply in its sending phase even after the loop settles, which
    // is what the next two retries need.
    hub->hold("review.ask");
    model->retrySay(id, "k");
    EXPECT_TRUE(model->replies().at("k").at(0).phase.isSending());
    model->retrySay(id, "k");
    model->retryReply(id, "k", "ignored");
    settle();
    EXPECT_EQ(hub->waiting("review.ask"), 1u) << "a reply still sending goes once";
    hub->reply("review.ask", R"({"chat":{"id":"x","bot":"claude"}})");
    hub->release("review.ask");
    settle();
    ASSERT_TRUE(model->replies().at("k").at(0).phase.isSent());
    model->retrySay(id, "k");
    settle();
    EXPECT_EQ(hub->waiting("review.ask"), 0u) << "retrySay leaves a sent reply alone";
    // Unlike retrySay, retryReply does send a reply that was already sent, and it goes through
    // review.ask again.
    model->retryReply(id, "k", "ignored");
    settle();
    hub->release("review.ask");
    settle();
    const auto calls = hub->callsOf("review.ask");
    ASSERT_EQ(calls.size(), 3u);
    // The client id is the reply's own id, the same on each attempt, so repeats can be told from
    // new words.
    for (const auto& c : calls) EXPECT_EQ(c.input["clientId"], id);

    // With no hub client the reply must end as failed rather than stay sending.
    auto lonely = makeModel(nullptr);
    lonely->reply("hi", item, "c9");
    settle();
    EXPECT_TRUE(lonely->replies().at("k").at(0).phase.isFailed());
}

TEST_F(InboxMailReplies, LeftBehindAndReplyHistories) {
    hub->reply("send", threadReply);
    hub->fail("fail.chat", HubFailure(HubError::failing("x")));
    MailItem gone = itemOf("gone", Place::needs, entry("gone", FeedKind::question, "q"));
    MailItem stays = itemOf("stays", Place::needs, entry("stays", FeedKind::question, "q"));
    model->reply("one", gone, "c1");
    // The second reply to "gone" is stamped 10060, so the time of the left-behind item shows which
    // reply it came from.
    clock.advance(platform::Duration(60));
    model->reply("two", gone, "c1");
    model->reply("three", stays, "c1");
    settle();
    hub->fail("send", HubFailure(HubError::failing("x")));
    MailItem failedOnly = itemOf("failed", Place::needs, std::nullopt);
    model->reply("lost", failedOnly, "c2");
    settle();

    // Only "gone" comes back: "stays" is still in the list passed in, and the single reply to
    // "failed" never got through. The item moves from needs to earlier and takes the time of its
    // latest reply.
    const auto back = model->leftBehind({stays});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].key, "gone");
    EXPECT_EQ(back[0].place, Place::earlier);
    EXPECT_EQ(back[0].preview, "You replied");
    EXPECT_EQ(back[0].at, time(10060));

    MailItem own = itemOf("own", Place::earlier, entry("own", FeedKind::question, "q"));
    // The thread has no bot name, so the history falls back to nameOf with the bot reported by the
    // chat read, hermes, not the thread's claude.
    own.entry->thread = ItemThread{"c1", "claude", "", ItemThread::Kind::own};
    MailItem source = itemOf("source", Place::earlier, entry("source", FeedKind::question, "q"));
    source.entry->thread = ItemThread{"c1", "claude", "Thread Bot", ItemThread::Kind::source};
    MailItem silent = itemOf("silent", Place::earlier, std::nullopt);
    const std::vector<MailItem> items{own, source, gone, failedOnly, silent};
    // Three items share c1, which is listed once, in order of first appearance. A failed reply
    // still contributes its chat, c2.
    EXPECT_EQ(model->replyChats(items), (std::vector<std::string>{"c1", "c2"}));

    std::vector<std::pair<std::string, std::optional<platform::Date>>> reads;
    // Records each read, and gives lines only for c1; for c2 the messages stay at their default.
    auto read = [&](const std::string& chat, const std::optional<platform::Date>& since) {
        reads.emplace_back(chat, since);
        ChatRead got;
        got.bot = "hermes";
        if (chat == "c1")
            got.messages = std::vector<ReplyLine>{ReplyLine("m1", true, "one", MessageStatus::done(), time(10000), {}),
                                                  ReplyLine("b1", false, "Fine.", MessageStatus::done(), time(10001), {})};
        return got;
    };
    auto nameOf = [](const std::string& bot) { return "Name of " + bot; };
    const auto histories = model->itemReplies(items, read, nameOf);
    // There is one read per item with a chat, not one per chat. The item's own thread is read from
    // the start, while the others begin at the item's time, 50.
    EXPECT_EQ(reads, (std::vector<std::pair<std::string, std::optional<platform::Date>>>{
                         {"c1", std::nullopt}, {"c1", time(50)}, {"c1", time(50)}, {"c2", time(50)}}));
    EXPECT_FALSE(histories.count("silent"));
    EXPECT_EQ(histories.at("own").to, "Name of hermes");
    EXPECT_EQ(histories.at("source").to, "Thread Bot");
    const ItemReply& goneReply = histories.at("gone");
    // "one" is found in the chat and takes the answer "Fine."; "two" has no line there but must
    // not be lost.
    ASSERT_EQ(goneReply.spokes.size(), 2u);
    EXPECT_EQ(goneReply.spokes[0].id, model->replies().at("gone").at(0).id) << "paired with the tracked words";
    EXPECT_EQ(goneReply.spokes[0].state, ReplyState::answered("Fine."));
    EXPECT_EQ(goneReply.spokes[1].words, "two");
    EXPECT_EQ(goneReply.chatId, "c1");
    const ItemReply& lost = histories.at("failed");
    ASSERT_EQ(lost.spokes.size(), 1u);
    EXPECT_EQ(lost.spokes[0].phase, ReplySaid::Phase::failed);
    // A failed reply keeps the default state although its chat gave no messages.
    EXPECT_EQ(lost.spokes[0].state, ReplyState{});
    EXPECT_TRUE(goneReply.reached());
    EXPECT_FALSE(lost.reached());
}

}  // namespace
}  // namespace velto::kit
