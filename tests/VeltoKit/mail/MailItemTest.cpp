/*
 * Checks what a mail item works out from its own fields: its flags, the wording of an answer,
 * where typed words go, who sent it and which chat holds its replies. Most cases set several
 * competing sources at once, so they fix the order of precedence and not just the values. Items
 * are plain values built in place and changed step by step, so later expectations in a test rely
 * on the earlier changes.
 */
#include "VeltoKit/mail/MailItem.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::button;
using mail_testing::entry;
using mail_testing::time;
using Place = MailItem::Place;

// Entry, message, answer and bot are left unset, so each test adds only the source it is about.
MailItem item(Place place) {
    MailItem i;
    i.key = "k";
    i.place = place;
    i.from = "Ava";
    return i;
}

TEST(MailItemRecords, FlagsFollowThePlace) {
    struct Case {
        Place place;
        bool waiting, closed, finished;
    };
    // Snoozed sets none of the flags, and done sets both closed and finished, so finished alone
    // doesn't tell earlier from done.
    for (const Case& c : std::vector<Case>{{Place::needs, true, false, false},
                                          {Place::snoozed, false, false, false},
                                          {Place::earlier, false, false, true},
                                          {Place::done, false, true, true}}) {
        const MailItem i = item(c.place);
        EXPECT_EQ(i.waiting(), c.waiting);
        EXPECT_EQ(i.closed(), c.closed);
        EXPECT_EQ(i.finished(), c.finished);
    }
    EXPECT_EQ(mailFilterFromRaw("needs"), MailFilter::needs);
    // Raw values must match exactly; anything else gives no filter instead of a default one.
    EXPECT_EQ(mailFilterFromRaw("All"), std::nullopt);
    EXPECT_EQ(title(MailFilter::needs), "Asking");
}

TEST(MailItemRecords, AnswerWords) {
    const FeedEntry e = entry("k", FeedKind::question, "Ava asks: which?");
    struct Case {
        FeedButton pressed;
        std::optional<std::string> words;
        std::string preview, done;
    };
    // Typed words replace the button's label, but only for an answer: a retry ignores "typed". The
    // dismiss action outranks the button's verb, so the last case reads as dismissed although its
    // verb is retry.
    const std::vector<Case> cases{
        {button("Yes", "inbox.answer"), std::nullopt, "Answered \u00B7 Yes", "Sent to Ava."},
        {button("Yes", "inbox.answer"), "my words", "Answered \u00B7 my words", "Sent to Ava."},
        {button("Again", "run.retry", FeedVerb::retry), "typed", "Sent again", "Sent again."},
        {button("Go away", "inbox.dismiss", FeedVerb::retry), std::nullopt, "Dismissed", "Dismissed."},
    };
    for (const Case& c : cases) {
        const MailAnswer a{c.pressed, c.words, e, MailPhase::sent(), time(1)};
        EXPECT_EQ(a.preview(), c.preview);
        EXPECT_EQ(a.doneWords("Ava"), c.done);
    }
    const MailAnswer plain{button("Yes", "inbox.answer"), std::nullopt, e, MailPhase::sent(), time(1)};
    EXPECT_EQ(plain.doneWords(""), "Sent to .");
    MailAnswer other = plain;
    other.phase = MailPhase::failed("x");
    // Equality includes the phase, so an answer that moves from sent to failed counts as changed.
    EXPECT_NE(other, plain);
}

TEST(MailItemSaying, WhereTypedWordsGo) {
    FeedEntry asking = entry("k", FeedKind::question, "Ava asks: which?");
    // Only the Reply button carries a note, which makes it the typed one. Open and Always are left
    // out of the choices, so just Yes remains.
    asking.buttons = {button("Open", "open", FeedVerb::open), button("Reply", "inbox.answer", FeedVerb::answer, "Say"),
                      button("Always", "a", FeedVerb::always), button("Yes", "inbox.answer")};
    EXPECT_EQ(MailControls(asking).typed, asking.buttons[1]);
    EXPECT_EQ(MailControls(asking).choices, std::vector<FeedButton>{asking.buttons[3]});
    FeedEntry opensOnly = entry("o", FeedKind::other, "x");
    opensOnly.buttons = {button("Open", "open", FeedVerb::open)};
    // A button that merely opens something offers no way to answer, so these controls count as
    // empty.
    EXPECT_TRUE(MailControls(opensOnly).isEmpty());

    FeedEntry withAsk = entry("k", FeedKind::question, "q");
    withAsk.askChat = AskChat{"ask-chat", "claude"};

    MailItem needs = item(Place::needs);
    needs.entry = asking;
    EXPECT_EQ(needs.say(), MailSay::answer(asking.buttons[1]));
    // Once an answer exists, even one still sending, the reply button is no longer the target, so
    // the same question can't be answered twice by typing.
    needs.answer = MailAnswer{asking.buttons[3], std::nullopt, asking, MailPhase::sending(), time(1)};
    EXPECT_EQ(needs.say(), MailSay::ask()) << "already answered";
    // With the answer in place, the chat the entry came from takes the words ahead of a new
    // question.
    needs.entry->from.chatId = "origin";
    EXPECT_EQ(needs.say(), MailSay::chat("origin"));

    // The same entry gives two results: a snoozed item asks anew, while an earlier one carries on
    // in the entry's ask chat.
    MailItem snoozed = item(Place::snoozed);
    snoozed.entry = withAsk;
    EXPECT_EQ(snoozed.say(), MailSay::ask());
    MailItem earlier = snoozed;
    earlier.place = Place::earlier;
    EXPECT_EQ(earlier.say(), MailSay::chat("ask-chat"));
    EXPECT_FALSE(MailSay::ask().answers());
    EXPECT_TRUE(MailSay::ask().takesWords());

    MailItem threaded = item(Place::needs);
    threaded.entry = entry("k", FeedKind::other, "x");
    threaded.entry->chatId = "own chat";
    EXPECT_EQ(threaded.chatID(), "own chat");
    // A thread's chat outranks the entry's own chat id, which is still set here.
    threaded.entry->thread = ItemThread{"thread chat", "b", "Bee", ItemThread::Kind::source};
    EXPECT_EQ(threaded.chatID(), "thread chat");
}

TEST(MailItemSaying, AboutAndSender) {
    MailItem i = item(Place::needs);
    i.subject = "Same";
    i.preview = "Same";
    // Equal subject and preview are given once, and an empty part leaves no stray newline.
    EXPECT_EQ(i.about(), "Same");
    i.subject = "";
    i.preview = "Detail";
    EXPECT_EQ(i.about(), "Detail");
    i.preview = "";
    EXPECT_EQ(i.about(), "");
    i.subject = "S";
    // The message body takes the second place, after the subject.
    i.message = mail_testing::message("k", MessageKind::notice, std::nullopt);
    i.message->body = "Body";
    EXPECT_EQ(i.about(), "S\nBody");

    // "Ava" is the start of "Avalon" and is listed first, and one bot has no name; both are traps
    // for a plain prefix search.
    const std::vector<MailItem::NamedBot> bots{{BotID::fromRaw("ava"), "Ava"}, {BotID::fromRaw("avalon"), "Avalon"},
                                               {BotID::fromRaw("blank"), ""}};
    struct Case {
        std::string subject;
        std::optional<BotID> sender;
    };
    // A name must end where the word ends: "Avalon: done" isn't Ava's, and "Avalanche" is
    // nobody's. Leading spaces and tabs are skipped but a newline is not. The unnamed bot must
    // never match, or " something" would be its mail.
    for (const Case& c : std::vector<Case>{{"Avalon: done", BotID::fromRaw("avalon")},
                                          {"Ava\u2019s note", BotID::fromRaw("ava")},
                                          {"  \tAva says", BotID::fromRaw("ava")},
                                          {"\nAva says", std::nullopt},
                                          {"Avalanche", std::nullopt},
                                          {" something", std::nullopt}}) {
        MailItem s = item(Place::needs);
        s.subject = c.subject;
        EXPECT_EQ(s.sender(std::nullopt, bots), c.sender) << c.subject;
    }
    MailItem s = item(Place::needs);
    s.subject = "Ava: hi";
    // The subject is the last resort: the bot passed in outranks it, and the item's own bot
    // outranks both.
    EXPECT_EQ(s.sender(BotID::codex(), bots), BotID::codex());
    s.bot = BotID::hermes();
    EXPECT_EQ(s.sender(BotID::codex(), bots), BotID::hermes());
    EXPECT_EQ(s.talksTo(), "Hermes");
}

TEST(MailItemReplies, ReplyChatAndSavedAnswer) {
    MailItem i = item(Place::earlier);
    i.entry = entry("k", FeedKind::question, "q");
    // The later reply has no chat, so the chat must come from the earlier one that does.
    const std::vector<MailReply> typed{{"r1", "a", MailPhase::sent(), "typed-chat", {}, {}, time(1)},
                                       {"r2", "b", MailPhase::sent(), std::nullopt, {}, {}, time(2)}};
    // The flag is false when the chat is known only from typed replies. From here each added
    // source outranks the last: the entry's ask chat, then the model's, then the thread.
    EXPECT_EQ(i.replyChat(typed, std::nullopt), (ReplyChat{"typed-chat", false}));
    i.entry->askChat = AskChat{"entry-ask", "b"};
    EXPECT_EQ(i.replyChat(typed, std::nullopt), (ReplyChat{"entry-ask", true}));
    EXPECT_EQ(i.replyChat(typed, AskChat{"model-ask", "b"}), (ReplyChat{"model-ask", true}));
    i.entry->thread = ItemThread{"t", "b", "", ItemThread::Kind::own};
    EXPECT_EQ(i.replyChat(typed, AskChat{"model-ask", "b"}), (ReplyChat{"t", true}));
    EXPECT_EQ(i.threadBot(), "");

    EXPECT_EQ(i.savedAnswer(), std::nullopt) << "no answer";
    i.answer = MailAnswer{button("Blue", "inbox.answer"), std::nullopt, *i.entry, MailPhase::sent(), time(7)};
    // No words were typed, so the label of the pressed button stands in for them.
    EXPECT_EQ(i.savedAnswer(), (SavedAnswer{"Blue", time(7)}));
    i.place = Place::done;
    // The answer is still set, but an item that is done reports none.
    EXPECT_EQ(i.savedAnswer(), std::nullopt);

    MailItem asked = item(Place::earlier);
    asked.message = mail_testing::message("k", MessageKind::ask, time(9));
    asked.message->result = "Red";
    // A message's result counts only when the message has a thread where it could have been heard.
    EXPECT_EQ(asked.savedAnswer(), std::nullopt) << "no thread";
    asked.message->thread = ItemThread{"t", "b", "Bee", ItemThread::Kind::source};
    EXPECT_EQ(asked.savedAnswer(), (SavedAnswer{"Red", time(9)}));
    asked.answer = MailAnswer{button("x", "inbox.answer"), "Crimson", *i.entry, MailPhase::sent(), time(1)};
    // The typed words replace the result "Red", but the time stays the message's 9, not the
    // answer's 1.
    EXPECT_EQ(asked.savedAnswer(), (SavedAnswer{"Crimson", time(9)}));
    EXPECT_EQ(asked.threadBot(), "Bee");
}

}  // namespace
}  // namespace velto::kit
