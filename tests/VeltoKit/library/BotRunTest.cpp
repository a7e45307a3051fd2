// A bot's recent runs from the chat state, the run states' words, and a control's current choice.

#include "VeltoKit/library/BotRun.h"

#include <gtest/gtest.h>

#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/library/ImportEntry.h"
#include "VeltoKit/library/ImportReceipt.h"
#include "tests/VeltoKit/chat/ChatTesting.h"

namespace velto::kit {
namespace {

// `ended` left out keeps endedAt unset, the case where a run's time has to come from the chat
// itself: "no-end" was updated at 70 and is listed at 70.
Chat finished(std::string id, double updated, MessageStatus status, std::optional<double> ended,
              BotID bot = BotID::claude()) {
    Chat c = test::chatAt(std::move(id), updated, std::move(bot));
    LastRun run;
    // Reads the id from the chat because the `id` parameter was moved from two lines up.
    run.runId = "r-" + c.id;
    run.status = std::move(status);
    if (ended) run.endedAt = platform::Date{*ended};
    c.lastRun = run;
    return c;
}

// A running message whose last word is a permission request with no answer to it. That update is
// what sets a busy chat to asking; the "working" chat below has a running message without one and
// stays at working.
Message asking(const std::string& chat) {
    Message m = test::message("q", chat, "", MessageStatus::running());
    m.updates.push_back(test::acp(R"({"sessionUpdate":"_permission_request","requestId":"r","title":"Allow?"})"));
    return m;
}

// The chats passed here are not in the setChats list, so they reach recentRuns through their
// thread alone.
void busy(ChatState& state, Chat chat, std::vector<Message> thread) {
    chat.busy = true;
    ChatThread t;
    t.chat = std::move(chat);
    t.messages = std::move(thread);
    state.setThread(t);
}

// The parts of a run that the tests compare. The defaulted equality lets whole vectors be
// compared, so a wrong order, an extra row or a missing row fails as well as a wrong value.
struct Seen {
    std::string chat;
    BotRunState state;
    double at;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> runs(const ChatState& state, const BotID& bot, int64_t limit) {
    std::vector<Seen> out;
    for (const auto& r : recentRuns(state, bot, limit)) out.push_back(Seen{r.chat.id, r.state, r.at.sinceReference});
    return out;
}

// Busy chats come first even though their times, 45 and 40, are lower than most of the finished
// ones. Finished runs then go by end time, downwards: 70, 65, 60, 50, 1. A busy chat is timed by
// its update, so "working" shows 40 and not the 90 at which its earlier run ended.
TEST(BotRuns, AtWorkFirstThenFinishedNewestFirst) {
    ChatState state;
    // "still-running" and "odd" have last runs with a running and an unknown status, but their
    // chats are not busy, so both are listed as done. "never-ran" has no last run and is left out
    // although it is the newest, and "codex" belongs to another bot.
    state.setChats({finished("old-done", 10, MessageStatus::done(), 50),
                    finished("no-end", 70, MessageStatus::stopped(), std::nullopt),
                    finished("failed", 30, MessageStatus::failed(), 60),
                    finished("still-running", 20, MessageStatus::running(), 65),
                    finished("odd", 5, MessageStatus::unknown("paused"), 1),
                    test::chatAt("never-ran", 99),
                    finished("codex", 95, MessageStatus::done(), 95, BotID::codex())});
    // Busy with a last run of its own: listed once, at work.
    busy(state, finished("working", 40, MessageStatus::done(), 90), {test::message("m", "working", "", MessageStatus::running())});
    busy(state, test::chatAt("asking", 45), {asking("asking")});

    EXPECT_EQ(runs(state, BotID::claude(), 10),
              (std::vector<Seen>{{"asking", BotRunState::asking, 45},
                                {"working", BotRunState::working, 40},
                                {"no-end", BotRunState::stopped, 70},
                                {"still-running", BotRunState::done, 65},
                                {"failed", BotRunState::failed, 60},
                                {"old-done", BotRunState::done, 50},
                                {"odd", BotRunState::done, 1}}));
    // The limit is applied after the ordering, so what remains is the first row of the full list
    // and not just the first one found.
    EXPECT_EQ(runs(state, BotID::claude(), 1), (std::vector<Seen>{{"asking", BotRunState::asking, 45}}));
    EXPECT_TRUE(runs(state, BotID::claude(), 0).empty());
    EXPECT_TRUE(runs(state, BotID::hermes(), 5).empty());
    EXPECT_EQ(runs(state, BotID::codex(), 5), (std::vector<Seen>{{"codex", BotRunState::done, 95}}));
}

// Done and stopped differ in words but share the resting status, so the status alone can't tell
// them apart.
TEST(BotRuns, WordsAndStatus) {
    struct Case {
        BotRunState state;
        const char* words;
        StatusWord status;
    };
    const Case cases[] = {{BotRunState::working, "Working", StatusWord::working},
                          {BotRunState::asking, "Asking", StatusWord::needsYou},
                          {BotRunState::done, "Done", StatusWord::resting},
                          {BotRunState::failed, "Failed", StatusWord::failed},
                          {BotRunState::stopped, "Stopped", StatusWord::resting}};
    for (const auto& c : cases) {
        EXPECT_EQ(words(c.state), c.words);
        EXPECT_EQ(statusWord(c.state), c.status);
    }
}

// The value is looked up among the choices and falls back to itself when nothing matches, as with
// no choices at all. With two choices for "m2" the first one wins, and the lookup is
// case-sensitive, so "M2" is shown as it stands.
TEST(BotRuns, DefaultWords) {
    BotControl control;
    control.value = "m2";
    EXPECT_EQ(defaultWords(control), "m2");
    control.choices = {{"m1", "Small"}, {"m2", "Large"}, {"m2", "Later"}};
    EXPECT_EQ(defaultWords(control), "Large");
    control.value = "M2";
    EXPECT_EQ(defaultWords(control), "M2");
}

TEST(ImportEntries, StatesAndMaking) {
    struct Case {
        ImportEntry::State state;
        const char* raw;
        bool canPick;
        std::optional<std::string_view> tag;
    };
    // A tag doesn't mean that an entry is barred: `secret` has a tag and can still be picked,
    // while the other tagged states can't. Only `new_` has no tag.
    const Case cases[] = {{ImportEntry::State::new_, "new", true, std::nullopt},
                          {ImportEntry::State::here, "here", false, "Already here"},
                          {ImportEntry::State::differs, "differs", false, "Different one is here"},
                          {ImportEntry::State::secret, "secret", true, "Holds a password"},
                          {ImportEntry::State::blocked, "blocked", false, "Can't bring in"}};
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.state), c.raw);
        EXPECT_EQ(importEntryState(c.raw), c.state);
        // No title is passed, so "GitHub" is worked out from "github-mcp", while the id keeps the
        // raw name behind its kind.
        const ImportEntry e("github-mcp", ImportKind::tool, std::nullopt, std::nullopt, "", std::nullopt, c.state, "",
                            std::nullopt, {});
        EXPECT_EQ(e.canPick(), c.canPick) << c.raw;
        EXPECT_EQ(e.holdsSecret(), c.state == ImportEntry::State::secret);
        EXPECT_EQ(e.tag(), c.tag);
        EXPECT_EQ(e.id, "tool:github-mcp");
        EXPECT_EQ(e.title, "GitHub");
    }
    EXPECT_EQ(importEntryState("same"), std::nullopt);
    // With an empty name and a blank third argument there is nothing to show, so the title falls
    // back to words for the kind.
    const ImportEntry unnamed("", ImportKind::rule, "  ", std::nullopt, "", std::nullopt, ImportEntry::State::new_, "",
                              std::nullopt, {});
    EXPECT_EQ(unnamed.title, "Unnamed rules file");
    EXPECT_EQ(importResult("alreadyHere"), ImportReceipt::Result::alreadyHere);
    EXPECT_EQ(rawValue(ImportReceipt::Result::failed), "failed");
    // Raw values must match exactly; the hyphenated spelling gives no result and no default.
    EXPECT_EQ(importResult("already-here"), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
