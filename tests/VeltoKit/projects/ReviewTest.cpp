/*
 * Checks the review side of a project: reading cards, counts and rounds from JSON, sending
 * answers, choosing the words shown, and keeping drafts. Readers are lenient about optional fields
 * but drop or refuse a record that lacks its essentials. Actions run against a recording hub, and
 * the exact JSON text they sent is compared. The word tests build cards in code and change one
 * field at a time, so the order of the steps within such a test matters.
 */
#include "VeltoKit/projects/ReviewCard.h"

#include <gtest/gtest.h>

#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/projects/Review.h"
#include "VeltoKit/projects/ReviewDrafts.h"
#include "VeltoKit/projects/ReviewWords.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

TEST(ReviewCard, ReadsByItsKeyTable) {
    // A key and a title are enough for a card. The rest takes defaults, with position starting at
    // 1.
    auto plain = mustRead<ReviewCard>(R"({"key":"k","title":"T"})");
    EXPECT_EQ(plain.kind, ReviewKind::question);
    EXPECT_FALSE(plain.reply || plain.outward || plain.urgent || plain.skipped);
    EXPECT_EQ(plain.position, 1);
    EXPECT_FALSE(plain.at);
    struct Case {
        std::string card;
        bool kept;
    };
    // An unknown kind, even one that differs only in case, reads as a question, but a kind or
    // reply of the wrong type loses the card. A bad position falls back to 1, and a chat without
    // its bot is dropped while the card stays.
    std::vector<Case> cases{
        {R"({"key":"a","title":"A","kind":"Decision"})", true},
        {R"({"key":"b","title":"B","kind":3})", false},
        {R"({"key":"c","title":"C","reply":"yes"})", false},
        {R"({"key":"d","title":"D","position":"x"})", true},
        {R"({"key":"e","title":"E","chat":{"id":"c1"}})", true},
        {R"({"key":"f"})", false},
    };
    std::string cards;
    // All the cards go into one list, which also shows that a refused card doesn't take its
    // neighbors with it.
    for (const auto& c : cases) cards += (cards.empty() ? "" : ",") + c.card;
    auto list = mustRead<ReviewList>(R"({"cards":[)" + cards + "]}");
    std::vector<std::string> keys;
    for (const auto& c : list.cards) keys.push_back(c.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(list.cards[0].kind, ReviewKind::question);
    EXPECT_EQ(list.cards[1].position, 1);
    EXPECT_FALSE(list.cards[2].chat);
    EXPECT_EQ(list.open, 3);
    EXPECT_EQ(list.skipped, 0);
}

TEST(ReviewList, FallsBackOnCountsAndFailsOnlyWithoutAnObject) {
    auto list = mustRead<ReviewList>(
        R"({"cards":[{"key":"a","title":"A","skipped":true},{"key":"b","title":"B"},{"key":"c","title":"C"},{"key":"d"}]})");
    // With no count given, open is the number of cards that could be read, skipped ones included:
    // a, b and c, while d has no title.
    EXPECT_EQ(list.open, 3);
    EXPECT_EQ(list.skipped, 1);
    // A count that was sent wins, even when it disagrees with the cards.
    EXPECT_EQ(mustRead<ReviewList>(R"({"cards":[{"key":"a","title":"A"}],"open":0})").open, 0);
    // Cards of the wrong shape give an empty list, but the reply itself must be a JSON object.
    EXPECT_TRUE(mustRead<ReviewList>(R"({"cards":{"key":"a","title":"A"}})").cards.empty());
    EXPECT_FALSE(velto::test::read<ReviewList>("[]"));
    EXPECT_FALSE(velto::test::read<ReviewList>("<html>Hi</html>"));
    auto counts = mustRead<ReviewCounts>(
        R"({"byProject":[{"project":"a","projectName":"A","open":2},{"project":"b","projectName":"B","open":5},{"project":"c","open":9}]})");
    // The row without a project name is dropped before the sum, so 2 + 5 counts and the 9 does
    // not.
    EXPECT_EQ(counts.open, 7);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(counts.byProject.size(), 2u);

    // The rows' sum never overflows and never goes below zero.
    struct Case {
        const char* rows;
        int64_t open;
    } cases[] = {
        {R"({"project":"a","projectName":"A","open":9223372036854775807},{"project":"b","projectName":"B","open":1})",
         INT64_MAX},
        {R"({"project":"a","projectName":"A","open":-9223372036854775808},{"project":"b","projectName":"B","open":-1})", 0},
        {R"({"project":"a","projectName":"A","open":-5},{"project":"b","projectName":"B","open":7})", 2},
    };
    // The floor applies to the sum and not to each row: -5 + 7 gives 2, where raising -5 to 0
    // first would give 7.
    for (const auto& c : cases)
        EXPECT_EQ(mustRead<ReviewCounts>(std::string(R"({"byProject":[)") + c.rows + "]}").open, c.open) << c.rows;
}

TEST(ReviewActions, SendTheirInputsInKeyOrder) {
    test::RecordingHub hub;
    for (const char* name : {"review.list", "review.skip"}) hub.reply(name, R"({"cards":[]})");
    hub.reply("review.counts", "{}");
    hub.reply("review.answer", "{}");
    // A null reply still counts as success for a verdict.
    hub.reply("review.verdict", "null");
    hub.reply("review.ask", R"({"chat":{"id":"c9","bot":"claude"}})");
    EXPECT_TRUE(test::runToEnd(reviewList(hub, std::nullopt)).ok());
    EXPECT_TRUE(test::runToEnd(reviewList(hub, "site")).ok());
    EXPECT_TRUE(test::runToEnd(reviewCounts(hub)).ok());
    EXPECT_TRUE(test::runToEnd(reviewAnswer(hub, "k", "B", std::nullopt, "C1")).ok());
    // A good verdict sends no reason even though one was passed in. Only needs-work carries it.
    EXPECT_TRUE(test::runToEnd(reviewVerdict(hub, "k", true, "fine", "C2")).ok());
    EXPECT_TRUE(test::runToEnd(reviewVerdict(hub, "k", false, "too long", "C3")).ok());
    EXPECT_TRUE(test::runToEnd(reviewSkip(hub, "k", "C4")).ok());
    // An empty bot is sent as it is, while an empty about is left out, as C6 shows. A long about
    // is cut to 3,900 characters.
    auto asked = test::runToEnd(reviewAsk(hub, "k", "why?", "", std::string(5000, 'x'), "C5"));
    ASSERT_TRUE(asked.ok());
    EXPECT_EQ(asked.value().id, "c9");
    EXPECT_TRUE(test::runToEnd(reviewAsk(hub, "k", "why?", std::nullopt, "", "C6")).ok());
    std::vector<std::string> sent;
    for (const auto& call : hub.calls) {
        std::string text = platform::json::text(call.input);
        // Keeps the expected text short yet still checks the cut: 59 characters come before the x
        // run and 2 close it, so 59 + 3,900 + 2 = 3,961.
        if (text.size() > 200) text = text.substr(0, 60) + "..." + std::to_string(text.size());  // 3,900 x and the rest
        sent.push_back(call.name + " " + text + (call.timeout ? " limited" : ""));
    }
    // A call with a timeout would end in "limited", so these lines also state that none was set.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "review.list {}",
                        R"(review.list {"project":"site"})",
                        "review.counts {}",
                        R"(review.answer {"key":"k","clientId":"C1","answer":"B"})",
                        R"(review.verdict {"key":"k","verdict":"good","clientId":"C2"})",
                        R"(review.verdict {"key":"k","verdict":"needs-work","clientId":"C3","reason":"too long"})",
                        R"(review.skip {"key":"k","clientId":"C4"})",
                        R"(review.ask {"key":"k","text":"why?","clientId":"C5","bot":"","about":"x...3961)",
                        R"(review.ask {"key":"k","text":"why?","clientId":"C6"})",
                    }));
    // Asking must yield a chat that can be opened, so a chat without its bot makes the call fail.
    hub.reply("review.ask", R"({"chat":{"id":"c9"}})");
    EXPECT_FALSE(test::runToEnd(reviewAsk(hub, "k", "t", std::nullopt, std::nullopt, "C7")).ok());
    hub.reply("review.list", "<html>Hi</html>");
    EXPECT_FALSE(test::runToEnd(reviewList(hub, std::nullopt)).ok());
}

ReviewCard card(ReviewKind kind) {
    ReviewCard c;
    c.key = "k";
    c.kind = kind;
    c.title = "Which name?";
    return c;
}

// The option comes before the tag here but after it in the struct, so mind the order when changing
// either.
ReviewPicture pic(std::string attachment, std::optional<int64_t> option = std::nullopt,
                  std::optional<std::string> tag = std::nullopt) {
    return ReviewPicture{std::move(attachment), std::nullopt, std::move(tag), option};
}

TEST(ReviewCardWords, WordsAndPictures) {
    auto check = card(ReviewKind::check);
    check.projectName = "Garden";
    EXPECT_EQ(check.kindWords(), "Check");
    EXPECT_EQ(check.whatWords(), "A step in Garden. It is ready for you to look at.");
    // Only the picture not tied to an option gets into the gallery. A before picture alone isn't
    // enough for the "Before and after" words.
    check.pictures = {pic("b", std::nullopt, "before"), pic("x", 1)};
    EXPECT_EQ(check.kindWords(), "Look at this");
    EXPECT_EQ(check.gallery(), (std::vector<ReviewPicture>{pic("b", std::nullopt, "before")}));
    check.pictures.push_back(pic("a", std::nullopt, "after"));
    EXPECT_EQ(check.kindWords(), "Before and after");
    EXPECT_TRUE(check.strip().empty());
    EXPECT_EQ(check.gallery().size(), 2u);
    EXPECT_EQ(check.rows().size(), 2u);
    // The call, when there is one, makes the last row.
    check.call = "Ship it";
    EXPECT_EQ(check.rows().back(), (ReviewRow{"Your call", "Ship it"}));

    auto question = card(ReviewKind::question);
    question.projectName = "Garden";
    // Blank is Unicode's blanks; a line break is content.
    for (const char* blank : {"   ", "\u00a0\u3000\t\u2003"}) {
        question.what = blank;
        EXPECT_EQ(question.whatWords(), "A bot asked about Garden: Which name?") << blank;
    }
    question.what = " \n ";
    EXPECT_EQ(question.whatWords(), " \n ");
    // Trimmed, the two texts are equal, so they are shown once instead of twice.
    question.what = "  padded  ";
    question.note = "\npadded\n";
    EXPECT_EQ(question.moreWords(), "padded");
    // The stock "not checked" text doesn't count as something checked, yet the line still displays
    // it.
    question.checked = std::string(ReviewWords::notChecked);
    EXPECT_FALSE(question.checkedWords());
    EXPECT_EQ(question.checkedLine(), ReviewWords::notChecked);

    auto decision = card(ReviewKind::decision);
    // Letters count from zero, so 3 is D. Numbers outside the alphabet are clamped, which makes 30
    // a Z and -4 an A.
    decision.options = {{3, "Red", std::nullopt}, {30, "Blue", std::nullopt}};
    EXPECT_EQ(decision.footHint(), "Pick D or Z to answer and go on");
    EXPECT_EQ(decision.buttonWords(decision.options[0]), "Red");
    // A picture on any option turns the choices into blocks, and the button then names the letter.
    // The gallery takes one picture for option 30 and skips 99, which no option has.
    decision.pictures = {pic("p1", 30), pic("p2", 30), pic("p3", 99)};
    EXPECT_TRUE(decision.choicesAreBlocks());
    EXPECT_EQ(decision.buttonWords(decision.options[1]), "Choose Z");
    EXPECT_EQ(decision.gallery(), (std::vector<ReviewPicture>{pic("p1", 30)}));
    EXPECT_EQ(decision.caption(pic("p1", 30)), "Z \u00b7 Blue");
    // With no matching option to name, the caption falls back to the card's title.
    EXPECT_EQ(decision.caption(pic("p3", 99)), "Which name?");
    EXPECT_EQ(ReviewCard::letter(-4), 'A');
    EXPECT_EQ(pic("a1", 2).id(), "a1|2|-|-");
    // With a single option left there is no pair of letters to offer, so the hint turns general.
    decision.options.resize(1);
    EXPECT_EQ(decision.footHint(), "Pick one to answer and go on");
}

TEST(ReviewWords, ProgressFilterAndTypedWords) {
    // Three are dealt with and four remain, so the total is 7 and the current card is number 4.
    // The fraction counts finished cards only: 3 / 7.
    ReviewProgress p{2, 1, 0};
    EXPECT_EQ(p.words(4), "4 of 7");
    EXPECT_DOUBLE_EQ(p.fraction(4), 3.0 / 7.0);
    EXPECT_EQ(p.summary(), (std::vector<ReviewProgress::Entry>{{2, "Answered"}, {1, "Checked"}}));
    EXPECT_EQ(ReviewProgress{}.words(0), "0 of 0");
    // An empty review counts as complete, which also avoids dividing zero by zero.
    EXPECT_DOUBLE_EQ(ReviewProgress{}.fraction(0), 1.0);
    EXPECT_EQ(ReviewFilter::choices(std::nullopt), (std::vector<ReviewFilter::Choice>{{std::nullopt, "All projects", 0}}));
    ReviewCounts counts{3, 0, {{"a", "Alpha", 3}}};
    // A project that isn't in the counts falls back to the title for all projects.
    EXPECT_EQ(ReviewFilter::title("b", counts), "All projects");
    EXPECT_EQ(ReviewFilter::title("a", counts), "Alpha");
    EXPECT_EQ(ReviewWords::reason("Yes\n\nNo"), "Yes No");
    EXPECT_EQ(ReviewWords::reason(" \n \n"), std::nullopt);
    // Unicode line and paragraph separators and the next-line character break lines too, and wide
    // or no-break spaces are trimmed at the ends. Runs of breaks become one space.
    EXPECT_EQ(ReviewWords::reason("\u3000Yes\u2028\u2029No\u0085maybe\u00a0"), "Yes No maybe");
    EXPECT_EQ(ReviewWords::reason("\u00a0\u2028\u2003"), std::nullopt);
    EXPECT_EQ(ReviewWords::reason(std::string(300, 'a'))->size(), 200u);
    EXPECT_EQ(ReviewWords::asked(" \n "), std::nullopt);
    EXPECT_EQ(ReviewWords::typed(std::string(2100, 'a'))->size(), 2000u);
    auto bot = [](BotID id, std::optional<bool> available) {
        // Reads a valid bot first and then overrides the two fields that matter, so the other
        // fields needn't be spelled out.
        Bot b = velto::test::mustRead<Bot>(R"({"id":"claude","name":"x","machine":"m","sleeps":false,"online":true})");
        b.id = std::move(id);
        b.available = available;
        return b;
    };
    Bot claude = bot(BotID::claude(), false), codex = bot(BotID::codex(), std::nullopt);
    // An unset availability is not a no, so codex is picked. When both say false, the choice goes
    // back to claude, and only an empty list gives none.
    EXPECT_EQ(ReviewWords::defaultBot({claude, codex}), BotID::codex());
    codex.available = false;
    EXPECT_EQ(ReviewWords::defaultBot({claude, codex}), BotID::claude());
    EXPECT_EQ(ReviewWords::defaultBot({}), std::nullopt);
}

TEST(ReviewWords, ProblemsKeepTheHubsOwnWords) {
    const platform::Date now{800'000'000};
    HubSignals signals;
    // A refusal from the hub passes through word for word and offers no action. Other failures
    // fill the phrase into a stock sentence and offer a retry.
    auto refused = ReviewWords::problem(HubFailure(HubError::server("Card is gone")), "skip this", now, signals);
    EXPECT_EQ(refused.words, "Card is gone");
    EXPECT_FALSE(refused.action);
    auto other = ReviewWords::problem(HubFailure(HubError::notJoined()), "skip this", now, signals);
    EXPECT_EQ(other.words, "Velto couldn't skip this, so try again.");
    EXPECT_EQ(other.action, ProblemAction(ProblemAction::tryAgain));
}

TEST(ReviewConversation, LeavesOutThePromptAndSwitches) {
    auto message = [](std::string id, Message::Role role, std::string text, MessageStatus status = MessageStatus::done()) {
        Message m;
        m.id = std::move(id);
        m.role = role;
        m.text = std::move(text);
        m.status = std::move(status);
        return m;
    };
    Message switched = message("s", Message::Role::bot, "switched");
    switched.switched = BotSwitch{};
    // Everything through the first marker is prompt and is cut, while a later copy is the person's
    // own text and stays. The switch message is left out, so four messages give three entries.
    ReviewConversation talk({message("1", Message::Role::you, "card text\nMy question or reply:\n why? My question or reply:\nx"),
                             switched, message("2", Message::Role::bot, "", MessageStatus::failed()),
                             message("3", Message::Role::bot, "half", MessageStatus::running())});
    ASSERT_EQ(talk.entries.size(), 3u);
    EXPECT_EQ(talk.entries[0].text, "why? My question or reply:\nx");
    EXPECT_EQ(ReviewConversation::words(talk.entries[1]), ReviewConversation::failedWords);
    EXPECT_EQ(ReviewConversation::words(talk.entries[2]), "half");
    EXPECT_TRUE(talk.working());
    // Only the last entry decides whether work is going on. The half-finished one before it still
    // runs, but no longer counts.
    talk.entries.push_back({"4", true, "more", false, false});
    EXPECT_FALSE(talk.working());
}

TEST(Review, ReadsWithDefaultsAndWordsItsRounds) {
    auto bare = mustRead<Review>(R"({"id":"r1"})");
    // A missing state reads the same as an empty one, and only the id is required.
    EXPECT_EQ(bare.state, ReviewState::fromRaw(""));
    EXPECT_EQ(bare.draftLine(), "Draft");
    EXPECT_EQ(bare.readyLine(), "Ready to go ahead");
    EXPECT_FALSE(velto::test::read<Review>(R"({"title":"x"})"));
    for (auto [stage, sending] : std::vector<std::pair<std::string, bool>>{{"send", true}, {"Send", false}, {"sending", false}})
        EXPECT_EQ(mustRead<Review>(R"({"id":"r","stage":")" + stage + "\"}").sending, sending) << stage;
    // The 7 is not a round and is dropped. An unknown state keeps its raw text, and a draft number
    // above the allowed rounds is shown as sent.
    auto r = mustRead<Review>(R"({"id":"r","state":"paused","round":5,"roundsAllowed":3,"rounds":[
        {"round":1,"decision":"approve"},{"round":2,"decision":"changes","note":"Shorter, please"},{"round":3},7]})");
    EXPECT_EQ(r.state.rawValue(), "paused");
    EXPECT_EQ(r.state.kind(), ReviewState::Case::unknown);
    EXPECT_EQ(r.latest()->round, 3);
    // History runs newest first, the reverse of the order in which the rounds arrive.
    EXPECT_EQ(r.history().front().round, 3);
    EXPECT_EQ(r.draftLine(), "Draft 5 of up to 3");
    EXPECT_FALSE(r.rounds[0].outcome());
    EXPECT_EQ(r.rounds[1].outcome(), "you asked: \u201cShorter, please\u201d");
}

TEST(ReviewAttachment, BadgeAndDetail) {
    struct Case {
        ReviewAttachment a;
        std::string badge, detail;
    };
    // The badge comes from the path's last extension, cut to four letters, so "jsonl" becomes
    // JSON. A link wins over the name's own ending. Its detail drops the scheme and the closing
    // slash and decodes percent signs, and text that isn't a link loses just the slash.
    std::vector<Case> cases{
        {{"q", "/Users/me/Reports/q3.final.xlsx", std::nullopt}, "XLSX", "In Reports"},
        {{"notes", std::nullopt, std::nullopt}, "FILE", "On the bot's computer"},
        {{"log", "data.jsonl", std::nullopt}, "JSON", "On the bot's computer"},
        {{"x.pdf", std::nullopt, "https://Example.com/a%20b/"}, "LINK", "Example.com/a b"},
        {{"x", std::nullopt, "not a url/"}, "LINK", "not a url"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.badge(), c.badge) << c.a.name;
        EXPECT_EQ(c.a.detail(), c.detail) << c.a.name;
    }
}

// Gives load a result so that it can be run like the other calls. Pointer and id are taken by
// value, so they stay alive in the coroutine's frame while it waits.
asio::awaitable<bool> loaded(std::shared_ptr<ReviewDrafts> drafts, std::string id) {
    co_await drafts->load(std::move(id));
    co_return true;
}

TEST(ReviewDrafts, KeepsReviewsAndProblemsPerId) {
    EXPECT_EQ(ReviewDrafts::id("draft:r42"), "r42");
    // An empty id after the prefix is still an id. Only a prefix that doesn't match exactly, case
    // included, gives none.
    EXPECT_EQ(ReviewDrafts::id("draft:"), "");
    EXPECT_EQ(ReviewDrafts::id("Draft:r42"), std::nullopt);

    // Loading without a hub doesn't fail outright but records a problem under that review's id.
    auto none = ReviewDrafts::make(nullptr);
    test::runToEnd(loaded(none, "r1"));
    EXPECT_FALSE(none->problems().at("r1").empty());

    auto hub = std::make_shared<test::RecordingHub>();
    auto drafts = ReviewDrafts::make(hub);
    hub->fail("review.read", HubFailure(HubError::server("No such review")));
    test::runToEnd(loaded(drafts, "r1"));
    // Replaces the whole map, adding a second review's problem so the next load can show that it
    // clears only its own.
    drafts->setProblems({{"r1", "No such review"}, {"r2", "Other"}});
    hub->reply("review.read", R"({"review":{"id":"r1","title":"Post"}})");
    test::runToEnd(loaded(drafts, "r1"));
    EXPECT_EQ(drafts->drafts().at("r1").title, "Post");
    EXPECT_EQ(drafts->problems(), (std::map<std::string, std::string>{{"r2", "Other"}}));
    // A failed reload keeps the review that was read earlier and puts the problem next to it.
    hub->fail("review.read", HubFailure(HubError::server("Gone")));
    test::runToEnd(loaded(drafts, "r1"));
    EXPECT_EQ(drafts->drafts().at("r1").title, "Post");
    EXPECT_EQ(drafts->problems().at("r1"), "Gone");
    EXPECT_EQ(hub->callsOf("review.read").size(), 3u);
    EXPECT_EQ(platform::json::text(hub->calls.front().input), R"({"reviewId":"r1"})");

    int told = 0;
    auto tracking = platform::Tracking::run([&] { (void)drafts->problems(); }, [&] { ++told; });
    // Setting an equal map tells nobody, so observers hear only of real changes. The empty map
    // differs and brings the count to one.
    drafts->setProblems(drafts->problems());
    EXPECT_EQ(told, 0);
    drafts->setProblems({});
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace velto::kit
