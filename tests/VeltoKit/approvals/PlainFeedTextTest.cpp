/*
 * Builds feed entries by hand and checks the plain wording made from them: titles, explanations,
 * short and technical details. The entry's kind picks the rules, its why line supplies the name or
 * the request, and its detail supplies the reason that may be quoted. Most tests are tables run
 * through entry(), which gives the rows a common starting state before a test sets further fields.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VeltoKit/approvals/PlainFeedText.h"

namespace velto::kit {
namespace {

using Text = std::optional<std::string>;

// The plain line starts out equal to why, so a test that wants another one calls setPlain()
// afterwards.
FeedEntry entry(FeedKind kind, std::string why, Text detail = std::nullopt, Text taskId = std::nullopt) {
    FeedEntry e;
    e.key = "k";
    e.kind = kind;
    e.why = std::move(why);
    e.detail = std::move(detail);
    e.taskId = std::move(taskId);
    // Copies from e.why because the parameter was moved from a few lines up.
    e.plain = e.why;
    return e;
}

// A title is taken from the entry's own text first, then the hub's line, and only then built from
// why. An own text that is present but empty still wins, giving an empty title.
TEST(PlainFeedText, AskingTitles) {
    struct Case {
        const char* why;
        Text text;
        Text hubLine;
        const char* title;
    };
    // The title joins the words before the marker and those after it as "Let ... ?". In the third
    // row " is asking to " is tried before " wants to ", so the name part becomes "Ada wants to
    // ask; Bo" and the rest "go". "Ada is asking" holds no complete marker and comes back whole. A
    // full stop in the request is kept, hence "mail.?".
    const Case cases[] = {
        {"Ada is asking to read mail.", std::nullopt, std::nullopt, "Let Ada read mail.?"},
        {"Ada wants to send it", std::nullopt, std::nullopt, "Let Ada send it?"},
        // The first marker of the fixed order wins, not the earliest in the text.
        {"Ada wants to ask; Bo is asking to go", std::nullopt, std::nullopt, "Let Ada wants to ask; Bo go?"},
        {"Ada is asking", std::nullopt, std::nullopt, "Ada is asking"},
        {"Ada wants to go", std::string(), std::nullopt, ""},
        {"Ada wants to go", std::nullopt, std::string("Hub words"), "Hub words"},
        {"Ada wants to go", std::string("Own text"), std::string("Hub words"), "Own text"},
    };
    // Both kinds follow the same title rules, and neither has an explanation.
    for (auto kind : {FeedKind::question, FeedKind::approval})
        for (const auto& c : cases) {
            auto e = entry(kind, c.why);
            e.text = c.text;
            e.setPlain(c.hubLine);
            EXPECT_EQ(plainTitle(e), c.title) << c.why;
            EXPECT_EQ(plainExplanation(e), std::nullopt);
        }
}

// A limit found in the detail decides the wording first. Otherwise the presence of a task id
// chooses between an unfinished task and an unanswered message.
TEST(PlainFeedText, FailureTitlesAndExplanations) {
    // Ninety characters is the longest detail that gets quoted; the last row adds a "y" to make 91
    // and loses its "It reported" part.
    const std::string ninety(90, 'x');
    struct Case {
        const char* why;
        Text detail;
        Text taskId;
        const char* title;
        const char* explanation;
    };
    // The name is what is left of why once endings such as "couldn't finish", "isn't working" or
    // "'s reply in Home" are gone. For a limit, the trimmed text after "limit." closes the
    // explanation, so "Resets at 5pm. " gives "Resets at 5pm." and a blank rest gives "Try again
    // later." The second row has a task id and still gets the limit wording. "Unknown Error" says
    // nothing useful and a detail with a line break isn't short, so neither is quoted.
    const Case cases[] = {
        {"Codex couldn't finish", std::string("It Reached Its LIMIT. Resets at 5pm. "), std::nullopt,
         "Codex reached its limit",
         "Codex has used up its plan for now, so that message has no answer. Resets at 5pm."},
        {"Codex couldn't finish", std::string("reached its limit.\n "), std::string("t1"), "Codex reached its limit",
         "Codex has used up its plan for now, so that message has no answer. Try again later."},
        // A long s folds to s.
        {"Bo's reply in Home", std::string("Reached it\u017F limit.Soon"), std::nullopt, "Bo reached its limit",
         "Bo has used up its plan for now, so that message has no answer. Soon"},
        {"Bo's reply in Home", std::string("reached its limit\u017F. no"), std::nullopt,
         "Bo stopped before it could reply",
         "Bo stopped with an error before it could reply, so that message has no answer. It reported: reached its "
         "limit\u017F. no."},
        {"Bo's reply in Home", std::string("  Unknown Error \n"), std::string("t1"), "Bo stopped before finishing a task",
         "Bo stopped with an error before it finished this task, so nothing was delivered."},
        {"Bo isn't working", std::string(" disk full! "), std::nullopt, "Bo stopped before it could reply",
         "Bo stopped with an error before it could reply, so that message has no answer. It reported: disk full!"},
        {"Bo", std::string("waiting\u2026"), std::nullopt, "Bo stopped before it could reply",
         "Bo stopped with an error before it could reply, so that message has no answer. It reported: waiting\u2026"},
        {"Bo", std::string("two\nlines"), std::nullopt, "Bo stopped before it could reply",
         "Bo stopped with an error before it could reply, so that message has no answer."},
        {"Bo", ninety + "y", std::nullopt, "Bo stopped before it could reply",
         "Bo stopped with an error before it could reply, so that message has no answer."},
    };
    for (const auto& c : cases) {
        auto e = entry(FeedKind::failed, c.why, c.detail, c.taskId);
        EXPECT_EQ(plainTitle(e), c.title) << c.why;
        EXPECT_EQ(plainExplanation(e), c.explanation) << c.why;
    }
    // Ninety characters (accented letters count once) are still short.
    auto e = entry(FeedKind::failed, "Bo", std::string(89, 'x') + "e\u0301");
    // This detail is 92 bytes and 91 code points but 90 characters, so counting in either of the
    // smaller units would refuse it.
    EXPECT_EQ(shortDetail(e), std::string(89, 'x') + "e\u0301");
    // A limit is a failure's only.
    EXPECT_EQ(limitNote(entry(FeedKind::problem, "Bo", std::string("reached its limit."))), std::nullopt);
}

// Two explanations exist for a problem: one when why mentions the chat helper, in whatever letter
// case, and one for other names. The detail follows as "It said: ...", closed with a full stop if
// it has no end mark; a bare "error" is left out.
TEST(PlainFeedText, ProblemTitlesAndExplanations) {
    const char* helper =
        "This is the part that lets your bots answer on a computer. Until it answers, chats sent there get no reply.";
    const char* other = "Velto got no answer when it checked, so anything that relies on it may not work.";
    struct Case {
        const char* why;
        Text detail;
        const char* title;
        std::string explanation;
    };
    const Case cases[] = {
        {"The CHAT Helper on Mini isn't working", std::nullopt,
         "Your bots' connection on this computer isn't answering", helper},
        {"The chat helper", std::string("timed out"), "Your bots' connection on this computer isn't answering",
         std::string(helper) + " It said: timed out."},
        {"Ollama isn't working", std::string("error"), "Ollama isn't answering", other},
        {"Ollama", std::string("port 11434 closed?"), "Ollama isn't answering",
         std::string(other) + " It said: port 11434 closed?"},
    };
    for (const auto& c : cases) {
        auto e = entry(FeedKind::problem, c.why, c.detail);
        EXPECT_EQ(plainTitle(e), c.title) << c.why;
        EXPECT_EQ(plainExplanation(e), c.explanation) << c.why;
    }
    // These kinds show the plain line as it is, and their detail doesn't turn into an explanation.
    for (auto kind : {FeedKind::review, FeedKind::blocked, FeedKind::other}) {
        auto e = entry(kind, "Ada wants to go", std::string("detail"));
        e.setPlain(std::string("Check the draft"));
        EXPECT_EQ(plainTitle(e), "Check the draft");
        EXPECT_EQ(plainExplanation(e), std::nullopt);
    }
}

TEST(PlainFeedText, EndSentence) {
    // The test is on the last whole character, with no trimming. A question mark carrying a
    // combining accent is no longer a plain "?", and "ok. " ends in a space, so both get another
    // full stop. Empty text stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"done", "done."}, {"done.", "done."}, {"wow!", "wow!"}, {"why?", "why?"},
        {"and\u2026", "and\u2026"}, {"why?\u0301", "why?\u0301."}, {"ok. ", "ok. ."},
    };
    for (const auto& [text, ended] : cases) EXPECT_EQ(endSentence(text), ended) << text;
}

TEST(PlainFeedText, TechnicalDetail) {
    const std::string ninetyOne(91, 'z');
    struct Case {
        FeedKind kind;
        const char* details;
        Text detail;
        Text shown;
    };
    // An approval joins its trimmed details and detail with a line break and skips blank parts.
    // Failures and problems show details when it isn't blank and otherwise fall back to the
    // detail, so "trace" wins over "crashed". A question doesn't show its detail even when details
    // is empty. "CHECK FAILED" is dropped as a detail that tells the reader nothing, whatever its
    // letter case or outer spaces.
    const Case cases[] = {
        {FeedKind::approval, " rm -rf build \n", std::string(" in ~/src "), std::string("rm -rf build\nin ~/src")},
        {FeedKind::approval, "", std::string(" only detail "), std::string("only detail")},
        {FeedKind::approval, " \n", std::string(" "), std::nullopt},
        {FeedKind::question, "", std::string("said"), std::nullopt},
        {FeedKind::review, " D ", std::string("said"), std::string("D")},
        {FeedKind::blocked, "", std::nullopt, std::nullopt},
        // Kept as stored, untrimmed.
        {FeedKind::failed, " ", std::string("  crashed\n"), std::string("  crashed\n")},
        {FeedKind::failed, "", std::string(" CHECK FAILED "), std::nullopt},
        {FeedKind::failed, "", ninetyOne, ninetyOne},
        {FeedKind::problem, "trace", std::string("crashed"), std::string("trace")},
        {FeedKind::other, "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto e = entry(c.kind, "Bo", c.detail);
        e.details = c.details;
        EXPECT_EQ(technicalDetail(e), c.shown) << rawValue(c.kind) << " " << c.details;
    }
    // A 91-character detail is shown behind details but isn't said in the explanation.
    auto e = entry(FeedKind::failed, "Bo", ninetyOne);
    EXPECT_EQ(plainExplanation(e), "Bo stopped with an error before it could reply, so that message has no answer.");
}

}  // namespace
}  // namespace velto::kit
