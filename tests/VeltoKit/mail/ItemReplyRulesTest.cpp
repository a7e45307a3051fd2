/*
 * Checks the rules that turn raw chat lines and tracked replies into what an item shows. Text is
 * first reduced to the user's own words or to a single short line; those words then pair tracked
 * replies with chat lines, and the answer found after each line gives its state. The state and the
 * sending phase together choose the words and tone shown. The rules are called with plain values,
 * so no model, hub or loop is needed.
 */
#include "VeltoKit/mail/ItemReplyRules.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::time;
using R = ItemReplyRules;
using Phase = ReplySaid::Phase;
using K = ReplyState::Kind;

// A line from the user's side. A sender marks it as someone else's words, which the pairing test
// expects to be skipped.
ReplyLine you(std::string id, std::string text, double at, std::optional<std::string> sender = std::nullopt) {
    return ReplyLine(std::move(id), true, std::move(text), MessageStatus::done(), time(at), std::move(sender));
}
ReplyLine bot(std::string id, std::string text, double at, MessageStatus status = MessageStatus::done()) {
    return ReplyLine(std::move(id), false, std::move(text), std::move(status), time(at), std::nullopt);
}

TEST(ItemReplyRulesWords, WordsOf) {
    struct Case {
        std::string text, words;
    };
    // The last marker wins, so "first" is dropped and "second" stays. A quoted question is removed
    // only when its closing quote is present and words follow it; otherwise the whole trimmed text
    // is kept. Approvals, refusals and pure quotes give an empty string, meaning the user typed
    // nothing of their own.
    for (const Case& c : std::vector<Case>{
             {"About x\nMy question or reply:\nfirst\nMy question or reply:\n  second \n", "second"},
             {"The user answered your question \u201CWhich?\u201D: Blue ", "Blue"},
             {"The user answered your question \u201CWhich? no close", "The user answered your question \u201CWhich? no close"},
             {"The user answered your question \u201CWhich?\u201D: ", "The user answered your question \u201CWhich?\u201D:"},
             {"The user approved: run it", ""},
             {"The user said not now to the plan", ""},
             {"> quoted\n> more\n\n my reply ", "my reply"},
             {">only\n>quotes", ""},
             {"  plain words \u00A0", "plain words"},
         })
        EXPECT_EQ(R::wordsOf(c.text), c.words) << c.text;
    // Runs of spaces, tabs and newlines count as one space and the ends are trimmed, but case
    // still matters.
    EXPECT_TRUE(R::sameWords(" a \n\tb ", "a b"));
    EXPECT_FALSE(R::sameWords("a b", "A b"));
}

TEST(ItemReplyRulesWords, FirstLine) {
    const std::string longWord(200, 'w');
    std::string sentence;
    while (sentence.size() < 200) sentence += "word ";
    sentence.resize(200);
    // The cut falls inside the 28th word, so 27 whole words stay.
    std::string cutSentence;
    // 27 words and the 26 spaces between them take 134 characters, and the ellipsis makes 135,
    // within the limit of 140.
    for (int i = 0; i < 27; ++i) cutSentence += i ? " word" : "word";
    cutSentence += "\u2026";
    struct Case {
        std::string text;
        int max;
        std::string line;
    };
    // Lines holding only markup are skipped until one has text. The limit includes the ellipsis:
    // 200 letters without a space become 139 plus the ellipsis, while "abcdef" at 6 fits and stays
    // whole. The joined family emoji counts as one character and is never split: at 4, "ab" and
    // the emoji fill the three places left by the ellipsis. With a space before the emoji, the cut
    // falls back to "ab".
    for (const Case& c : std::vector<Case>{
             {"\n---\n```\n#\n## Heading", 140, "Heading"},
             {"- **bold** item", 140, "bold item"},
             {"snake_case_word", 140, "snakecaseword"},
             {"\u2022 `code` here", 140, "code here"},
             {longWord, 140, std::string(139, 'w') + "\u2026"},
             {sentence, 140, cutSentence},
             {"abcdef", 6, "abcdef"},
             {"ab \U0001F468\u200D\U0001F469\u200D\U0001F467xyz", 4, "ab\u2026"},
             {"ab\U0001F468\u200D\U0001F469\u200D\U0001F467xyz", 4, "ab\U0001F468\u200D\U0001F469\u200D\U0001F467\u2026"},
             {"hello", 0, "\u2026"},
             {"", 140, ""},
         })
        EXPECT_EQ(R::firstLine(c.text, c.max), c.line) << c.text;
}

TEST(ItemReplyRulesPairing, SpokenInAndPairs) {
    const std::vector<ReplyLine> chat{you("old", "early", 1),     bot("b0", "r0", 2),
                                      you("other", "hi", 20, "Sam"), you("m1", "same", 21),
                                      bot("b1", "first reply", 22), you("m2", " same\n", 23),
                                      you("m3", "> q\n", 24),       you("m4", "tail", 25)};
    // Of the six user lines, "old" is before time 10, "other" has a sender and "m3" is only a
    // quote, which leaves m1, m2 and m4.
    auto spoken = R::spokenIn(chat, time(10));
    ASSERT_EQ(spoken.size(), 3u);
    EXPECT_EQ(spoken[0].id, "m1");
    EXPECT_EQ(spoken[0].answer, chat[4]);
    EXPECT_EQ(spoken[1].answer, std::nullopt) << "the user's next message isn't an answer";
    EXPECT_EQ(spoken[2].id, "m4");

    // Three identical sent replies meet only two matching chat lines, so one must stay unpaired.
    const std::vector<ReplySaid> said{{"s1", "same", Phase::sent, "c"},
                                      {"s2", "same", Phase::sent, "c"},
                                      {"s3", "same", Phase::sent, "c"},
                                      {"s4", "tail", Phase::sending, "c"},
                                      {"s5", "lost", Phase::failed, "c"}};
    auto spokes = R::spokes(said, chat, std::nullopt, false, time(10), std::nullopt);
    std::vector<std::string> ids;
    for (const auto& s : spokes) ids.push_back(s.id);
    // Pairing favours the latest replies: s3 takes m2, s2 takes m1, and s1 is left over. A paired
    // line shows the tracked id. m4 keeps its own id because s4 is still sending and isn't paired
    // yet. Unpaired replies follow the chat lines in their original order.
    EXPECT_EQ(ids, (std::vector<std::string>{"s2", "s3", "m4", "s1", "s4", "s5"}));
    EXPECT_EQ(spokes[0].state, ReplyState::answered("first reply"));
    EXPECT_EQ(spokes[3].state, ReplyState::of(K::none));
    EXPECT_EQ(spokes[3].phase, Phase::sent);
    EXPECT_EQ(spokes[4].phase, Phase::sending) << "still sending shows twice";
    EXPECT_EQ(spokes[5].state, ReplyState::of(K::none));

    // The saved answer was given at 21.5, so the bot line at 22 counts as the response to it. It
    // is added last under the fixed id "answered".
    auto withAnswer = R::spokes({}, chat, true, false, std::nullopt, SavedAnswer{"Blue", time(21.5)});
    ASSERT_FALSE(withAnswer.empty());
    EXPECT_EQ(withAnswer.back().id, "answered");
    EXPECT_EQ(withAnswer.back().how, ReplySpoke::How::answer);
    EXPECT_EQ(withAnswer.back().state, ReplyState::answered("first reply"));
    // The saved words match the chat line "tail" once trimmed, so they are not shown a second
    // time.
    auto alreadySaid = R::spokes({}, chat, true, false, std::nullopt, SavedAnswer{"  tail ", time(0)});
    EXPECT_NE(alreadySaid.back().id, "answered");
    // When the chat couldn't be read, neither the sent reply nor the saved answer may claim to be
    // unanswered; both are unknown.
    auto unread = R::spokes({{"s", "x", Phase::sent, "c"}}, std::nullopt, std::nullopt, true, std::nullopt,
                            SavedAnswer{"Blue", time(0)});
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].state, ReplyState::of(K::unknown));
    EXPECT_EQ(unread[1].state, ReplyState::of(K::unknown));
}

TEST(ItemReplyRulesWords, StatesAndTheirWords) {
    struct Case {
        std::optional<ReplyLine> answer;
        std::optional<bool> busy;
        bool unreadable;
        ReplyState state;
    };
    // An answer outranks the other two inputs: a waiting one means working even if the chat is
    // unreadable, and a finished empty one counts as answered even if the chat is busy. Without an
    // answer, unreadable outranks busy. A status this code doesn't know is treated as answered,
    // and the text is cut to its first line, "Done".
    for (const Case& c : std::vector<Case>{
             {std::nullopt, std::nullopt, false, ReplyState::of(K::none)},
             {std::nullopt, false, false, ReplyState::of(K::none)},
             {std::nullopt, true, false, ReplyState::of(K::working)},
             {std::nullopt, true, true, ReplyState::of(K::unknown)},
             {bot("a", "x", 0, MessageStatus::waiting()), std::nullopt, true, ReplyState::of(K::working)},
             {bot("a", "x", 0, MessageStatus::failed()), std::nullopt, false, ReplyState::of(K::failed)},
             {bot("a", "x", 0, MessageStatus::stopped()), std::nullopt, false, ReplyState::of(K::stopped)},
             {bot("a", "", 0), true, false, ReplyState::answered("")},
             {bot("a", "## Done\nmore", 0, MessageStatus::unknown("new")), std::nullopt, false,
              ReplyState::answered("Done")},
         })
        EXPECT_EQ(R::stateOf(c.answer, c.busy, c.unreadable), c.state);

    using T = ReplyTone;
    // No state gives no words at all, rather than an empty string.
    EXPECT_EQ(R::state(ReplyState::of(K::none), "Ava"), std::nullopt);
    EXPECT_EQ(R::state(ReplyState::of(K::working), "Ava"), (ReplyWords{"Ava is working", T::work}));
    EXPECT_EQ(R::state(ReplyState::of(K::failed), "Ava"), (ReplyWords{"Ava\u2019s reply failed", T::bad}));
    EXPECT_EQ(R::state(ReplyState::of(K::stopped), "Ava"), (ReplyWords{"Ava\u2019s reply was stopped", T::quiet}));
    EXPECT_EQ(R::state(ReplyState::of(K::unknown), "Ava"),
              (ReplyWords{"Not checked: that chat couldn\u2019t be read", T::quiet}));
    EXPECT_EQ(R::state(ReplyState::answered(""), "Ava"), (ReplyWords{"Ava replied", std::nullopt}));
    EXPECT_EQ(R::state(ReplyState::answered("Yes"), "Ava"), (ReplyWords{"Ava: Yes", std::nullopt}));

    // The phase is looked at first; how the words travelled changes the text only once they were
    // sent.
    ReplySpoke spoke{"i", "w", Phase::sending, ReplySpoke::How::chat, {}};
    EXPECT_EQ(R::went(spoke, "Ava"), (ReplyWords{"Sending\u2026", T::work}));
    spoke.phase = Phase::failed;
    EXPECT_EQ(R::went(spoke, "Ava"), (ReplyWords{"Couldn\u2019t send", T::bad}));
    spoke.phase = Phase::sent;
    EXPECT_EQ(R::went(spoke, "Ava"), (ReplyWords{"Sent to Ava\u2019s chat", T::ok}));
    spoke.how = ReplySpoke::How::answer;
    EXPECT_EQ(R::went(spoke, "Ava"), (ReplyWords{"Answer saved for Ava", T::ok}));

    // The flag adds a sentence saying the note was sent. The ending depends on the kind, so a note
    // on an approval can't be mistaken for a decision.
    EXPECT_EQ(R::still(FeedKind::approval, true),
              "Your note was sent. It didn\u2019t approve or deny anything, so it still needs your yes or no.");
    EXPECT_EQ(R::still(FeedKind::review, false), "Still needs your check.");
    EXPECT_EQ(R::still(FeedKind::failed, true), "Your note was sent. It didn\u2019t close this, so it is still open.");
    EXPECT_EQ(R::still(FeedKind::blocked, false), "Still open.");

    struct End {
        Phase phase;
        ReplyState state;
        ReplyWords words;
    };
    // A failed phase outranks any state, even an answer. For sent words the state decides, and a
    // stopped reply reads the same as one with no answer yet.
    for (const End& e : std::vector<End>{{Phase::failed, ReplyState::answered("x"), {"Not sent", T::bad}},
                                         {Phase::sending, {}, {"Sending", T::work}},
                                         {Phase::sent, ReplyState::answered(""), {"Replied", T::ok}},
                                         {Phase::sent, ReplyState::of(K::none), {"Sent", T::ok}},
                                         {Phase::sent, ReplyState::of(K::working), {"Working", T::work}},
                                         {Phase::sent, ReplyState::of(K::failed), {"Failed", T::bad}},
                                         {Phase::sent, ReplyState::of(K::stopped), {"Sent", T::ok}},
                                         {Phase::sent, ReplyState::of(K::unknown), {"Not checked", T::quiet}}}) {
        // The first spoke has failed in each case, which proves that the last one alone decides
        // the ending.
        const ItemReply reply{{ReplySpoke{"a", "w", Phase::failed, ReplySpoke::How::chat, {}},
                               ReplySpoke{"b", "w", e.phase, ReplySpoke::How::chat, e.state}},
                              "Ava",
                              std::nullopt};
        EXPECT_EQ(R::end(reply), e.words);
    }
    // With no spokes there is nothing to report, so the result is empty.
    EXPECT_EQ(R::end(ItemReply{}), std::nullopt);
}

// Each run is 1,048,576 characters long. Matching that recursed once per character could exhaust
// the stack on such text, so these rules must cope with length as well as content.
TEST(ItemReplyRulesWords, HugeTextsStayWhole) {
    // The whole first line is dashes and must be skipped as markup before the second line is cut
    // to 139 letters and an ellipsis.
    const std::string huge = std::string(1 << 20, '-') + "\n" + std::string(1 << 20, 'a');
    EXPECT_EQ(R::firstLine(huge, 140), std::string(139, 'a') + "\u2026");
    EXPECT_EQ(R::wordsOf(std::string(1 << 20, '>')), "");
    const std::string spaced(1 << 20, ' ');
    EXPECT_EQ(R::firstLine(spaced + "x", 140), "x");
}

}  // namespace
}  // namespace velto::kit
