/*
 * Checks how a feed is reduced to what waits for an answer: the distinct keys, their chats and a
 * separate tally of problems. The inbox goes through the same counting before it gives its badge.
 * The card tests then cover its wording, its link and its JSON, both written and read back.
 */
#include "VeltoKit/mail/NeedsHim.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace needs_him_test {
namespace {

FeedEntry entry(std::string key, FeedKind kind, std::optional<std::string> chat = std::nullopt) {
    FeedEntry e;
    e.key = std::move(key);
    e.kind = kind;
    e.chatId = std::move(chat);
    return e;
}

TEST(NeedsHim, CountsAnswersOncePerKeyAndEveryProblem) {
    Feed feed;
    // The first row of a key wins: the second row with key a is dropped along with its chat c2.
    // Both rows with key p count, because problems aren't merged by key.
    feed.rows = {entry("a", FeedKind::question, "c1"), entry("a", FeedKind::approval, "c2"),
                 entry("p", FeedKind::problem), entry("p", FeedKind::problem), entry("b", FeedKind::review, "c1"),
                 entry("c", FeedKind::failed)};
    const NeedsHim n = needsHim(feed);
    EXPECT_EQ(n.keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(n.chatIDs, (std::set<std::string>{"c1"}));
    EXPECT_EQ(n.problems, 2);
    EXPECT_EQ(needsAnswer(feed)[0].kind, FeedKind::question);

    Feed onlyProblems;
    onlyProblems.rows = {entry("p", FeedKind::problem), entry("q", FeedKind::problem)};
    EXPECT_EQ(needsHim(onlyProblems), (NeedsHim{{}, {}, 2}));

    const std::string meaning = NeedsHim::meaning;
    EXPECT_EQ(NeedsHim{}.help(std::nullopt), meaning);
    // Zero adds no number. A number passed in replaces the value's own tally, and with none passed
    // the three keys a, b and c give "3 asking."
    EXPECT_EQ(n.help(0), meaning);
    EXPECT_EQ(n.help(5), "5 asking. " + meaning);
    EXPECT_EQ(n.help(std::nullopt), "3 asking. " + meaning);
}

TEST(NeedsHim, TheInboxCountsThroughTheFeed) {
    // The reply's own count of 7 plays no part: the two rows with key a make one, and the problem
    // stays out of the badge.
    const auto box = velto::test::mustRead<Inbox>(
        R"({"count":7,"rows":[{"key":"a","why":"x","kind":"question","chatId":"c"},{"key":"a","why":"y"},{"key":"p","why":"z","kind":"problem"}]})");
    EXPECT_EQ(badge(box), 1);
    EXPECT_EQ(needsHim(box).problems, 1);
    EXPECT_EQ(badge(Inbox{}), 0);
}

TEST(NeedsHim, TheCardsWordsLinkAndJson) {
    using State = NeedsCardAttributes::ContentState;
    struct Case {
        std::int64_t count;
        const char* words;
        std::optional<std::string> more;
    };
    // The "more" words leave out the one already shown, so a count of 2 gives "and 1 more" and a
    // count of 1 gives nothing.
    const Case cases[] = {{0, "Asking", std::nullopt}, {1, "Asking", std::nullopt}, {2, "2 asking", "and 1 more"}};
    for (const Case& c : cases) {
        State s{c.count, "Ada", "line", "", {}};
        EXPECT_EQ(s.countWords(), c.words);
        EXPECT_EQ(s.moreWords(), c.more);
    }
    EXPECT_EQ(NeedsCardAttributes::link(State{1, "", "", "", {}}), "velto://inbox");
    EXPECT_EQ(NeedsCardAttributes::link(State{1, "", "", "a b", {}}), "velto://inbox/a%20b");
    EXPECT_EQ(NeedsCardAttributes::link(State{1, "", "", "abc", {}}), "velto://inbox/abc");

    const State state{3, "Ada", "Ship it?", "ask:1",
                      {{"Yes", "inbox.answer", {{"answer", "yes"}}, NeedsCardAttributes::Button::Tone::yes}}};
    const std::string json = state.toJson().dump();
    // Compared as text, so the order of the keys matters too.
    EXPECT_EQ(json, R"({"count":3,"bot":"Ada","line":"Ship it?","key":"ask:1","buttons":[{"label":"Yes","action":"inbox.answer","input":{"answer":"yes"},"tone":"yes"}]})");
    EXPECT_EQ(velto::test::mustRead<State>(json), state);
    // In turn: a tone outside the known words, no buttons, no count.
    for (const char* bad : {
             R"({"count":3,"bot":"Ada","line":"l","key":"k","buttons":[{"label":"Y","action":"a","input":{},"tone":"maybe"}]})",
             R"({"count":3,"bot":"Ada","line":"l","key":"k"})",
             R"({"bot":"Ada","line":"l","key":"k","buttons":[]})",
         })
        EXPECT_FALSE(velto::test::read<State>(bad).ok()) << bad;
    EXPECT_EQ(velto::test::mustRead<NeedsCardAttributes>(R"({"name":"Velto","x":1})").name, "Velto");
}

}  // namespace
}  // namespace needs_him_test
}  // namespace velto::kit
