/*
 * Checks how a feed is narrowed to one bot and how that bot's tabs are filled from it. The first
 * half drives BotFeedAsking, from deciding whose an entry is and which entry speaks for a question
 * to the rows and the badge count built on those decisions. The second half drives BotFeedTab,
 * which takes such rows together with routine results and gives the tabs, their labels, their rows
 * and the words of an empty one. Small builders make the records, and the chat lookups are passed
 * in as functions, so a result depends on the arguments alone.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/feeds/BotFeedAsking.h"
#include "VeltoKit/feeds/BotFeedTab.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;

// Sets no sender, bot or chat, so the entry belongs to nobody until a test adds one of them.
FeedEntry askingEntry(std::string key, FeedKind kind = FeedKind::question) {
    FeedEntry e;
    e.key = std::move(key);
    e.kind = kind;
    e.why = "why";
    return e;
}

FeedEntry fromBot(std::string key, std::string bot) {
    FeedEntry e = askingEntry(std::move(key));
    e.from.bot = std::move(bot);
    return e;
}

FeedAsking ask(std::string chat, std::string request, std::string bot, std::optional<Date> at = std::nullopt) {
    FeedAsking a;
    a.chatId = std::move(chat);
    a.requestId = std::move(request);
    a.bot = std::move(bot);
    a.at = at;
    return a;
}

// The JSON supplies the other fields a Bot needs to be read; its id and name are replaced right
// after, so "hermes" doesn't reach a test.
Bot named(BotID id, std::string name) {
    Bot b = test::mustRead<Bot>(R"({"id":"hermes","name":"","machine":"studio","online":false})");
    b.id = std::move(id);
    b.name = std::move(name);
    return b;
}

// Senders and origin names are looked up here. Codex is left out on purpose of the list, yet an
// entry that carries the id "codex" still resolves to it.
const std::vector<Bot> bots{named(BotID::claude(), "Claude"), named(BotID::unknown("nova"), "Nova")};

// Chats c-claude... belong to claude, c-nova... to nova; others aren't known.
std::optional<BotID> chatBot(const std::string& chat) {
    if (chat.starts_with("c-claude")) return BotID::claude();
    if (chat.starts_with("c-nova")) return BotID::unknown("nova");
    return std::nullopt;
}

// Has a title just for chats with a known bot, which lets "c-x" exercise the fallback title.
std::optional<std::string> titleOf(const std::string& chat) {
    if (chatBot(chat)) return "Title of " + chat;
    return std::nullopt;
}

// A row's id starts with its case, as in "card k1" or "paused r1", so comparing ids checks kind
// and order together.
std::vector<std::string> ids(const std::vector<BotFeedRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id());
    return out;
}

TEST(BotFeedAsking, WhoseEntryItIs) {
    struct Case {
        FeedEntry e;
        std::optional<BotID> bot;
    };
    FeedEntry bySender = askingEntry("s");
    bySender.sender = "Nova";
    bySender.chatId = "c-claude-1";  // the name wins over the chat
    FeedEntry byOriginName = askingEntry("o");
    byOriginName.from.botName = "Claude";
    // "Somebody" matches no bot, so the search goes on to the origin's chat, and c-nova-2 gives
    // nova.
    FeedEntry unknownName = askingEntry("u");
    unknownName.sender = "Somebody";
    unknownName.from.chatId = "c-nova-2";
    // A chat that chatBot can't place leaves the entry without a bot, the same as an entry with no
    // hints.
    FeedEntry strayChat = askingEntry("x");
    strayChat.chatId = "elsewhere";
    const Case cases[] = {
        {fromBot("f", "codex"), BotID::codex()}, {bySender, BotID::unknown("nova")}, {byOriginName, BotID::claude()},
        {unknownName, BotID::unknown("nova")},   {strayChat, std::nullopt},          {askingEntry("none"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BotFeedAsking::bot(c.e, bots, chatBot), c.bot) << c.e.key;
}

TEST(BotFeedAsking, WhichEntrySpeaksForAQuestion) {
    // One match is enough: the origin's chat or request, or a key made of "chat:" or "ask:" and
    // the matching id. The two entries e1 and e2 have keys that say nothing, so their origin alone
    // decides.
    const FeedAsking q = ask("c1", "r1", "claude");
    FeedEntry sameChat = askingEntry("e1");
    sameChat.from.chatId = "c1";
    FeedEntry sameRequest = askingEntry("e2");
    sameRequest.from.requestId = "r1";
    struct Case {
        FeedEntry e;
        bool speaks;
    };
    const Case cases[] = {{sameChat, true},        {askingEntry("chat:c1"), true}, {sameRequest, true},
                          {askingEntry("ask:r1"), true}, {askingEntry("ask:r2"), false}, {askingEntry("chat:c2"), false}};
    for (const auto& c : cases) EXPECT_EQ(BotFeedAsking::speaks(c.e, q), c.speaks) << c.e.key;
}

// A feed of claude's: a card, a problem that names a question, a secret, a snoozed card, an entry both in
// rows and in-chat, and three questions, one heard by the snoozed card, one only by the problem.
Feed fixtureFeed() {
    Feed f;
    FeedEntry card = fromBot("k1", "claude");
    card.at = Date{100};
    // Its key would speak for r2 if it were a question. As a problem it must leave r2 silent, and
    // it adds neither a row nor a count.
    FeedEntry problem = askingEntry("ask:r2", FeedKind::problem);
    problem.from.bot = "claude";
    // Gives no row, but the badge still counts it.
    FeedEntry secret = fromBot("secret:token", "claude");
    FeedEntry both = fromBot("k2", "claude");
    both.at = Date{300};
    FeedEntry nova = fromBot("n1", "nova");
    f.rows = {card, problem, secret, both, nova};
    // Names no bot of its own. Its key is what ties it to the question r3, so being snoozed is
    // enough to keep r3 from showing as paused.
    f.later = {askingEntry("chat:c-claude-3")};
    f.inChat = {both, fromBot("k3", "claude")};
    // The chat of r2 is unknown to chatBot, so the question's own bot field has to place it with
    // claude.
    f.asking = {ask("c-claude-9", "r1", "claude", Date{200}), ask("c-x", "r2", "claude"),
                ask("c-claude-3", "r3", "claude"), ask("c-nova-1", "r4", "nova")};
    return f;
}

TEST(BotFeedAsking, RowsAndBadgeOfOneBot) {
    const std::optional<Feed> feed = fixtureFeed();
    std::vector<std::string> silent;
    // Silence is worked out over the whole feed, not per bot, which is why nova's r4 is in the
    // list too.
    for (const auto& a : BotFeedAsking::silent(feed)) silent.push_back(a.requestId);
    EXPECT_EQ(silent, (std::vector<std::string>{"r1", "r2", "r4"})) << "a problem never silences a question";

    const auto rows = BotFeedAsking::rows(BotID::claude(), feed, bots, chatBot, titleOf);
    // Cards from the rows come first, then in-chat cards not yet listed, then silent questions.
    // The dates play no part: k1 at 100 stays ahead of k2 at 300, and sorting is left to
    // BotFeedTab::rows.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"card k1", "card k2", "card k3", "paused r1", "paused r2"}));
    EXPECT_EQ(std::get<BotFeedPaused>(rows[3].value).title, "Title of c-claude-9");
    EXPECT_EQ(std::get<BotFeedPaused>(rows[4].value).title, "a session") << "a chat not known";
    // k1, secret, k2 as cards; k2 and k3 in-chat; r1 and r2 silent.
    EXPECT_EQ(BotFeedAsking::count(BotID::claude(), feed, bots, chatBot), 7);
    // The card n1 and the silent question r4.
    EXPECT_EQ(BotFeedAsking::count(BotID::unknown("nova"), feed, bots, chatBot), 2);
    // An absent feed counts as zero and gives no rows, so callers can ask before one is there.
    EXPECT_EQ(BotFeedAsking::count(BotID::codex(), std::nullopt, bots, chatBot), 0);
    EXPECT_TRUE(BotFeedAsking::rows(BotID::claude(), std::nullopt, bots, chatBot, titleOf).empty());
}

// Pins zone and locale, so the expected clock words don't change with the machine. The calendar
// takes ownership of the time zone passed to it.
std::unique_ptr<icu::Calendar> tabCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

Routine routine(std::string id, std::string name, BotID bot = BotID::claude()) {
    Routine r;
    r.id = std::move(id);
    r.name = std::move(name);
    r.bot = std::move(bot);
    return r;
}

BotFeedResult said(std::string id, std::string routine, double at) {
    BotFeedResult r;
    r.id = std::move(id);
    r.routineID = std::move(routine);
    r.at = Date{at};
    return r;
}

TEST(BotFeedTab, TabsInOrderWithCountsAndLabels) {
    // Plain text order would put "Run 10" before "run 2". The expected order ignores case and
    // compares digits as numbers, 2 before 10; the equal names a and c stay as given, and nova's
    // routine is dropped.
    const std::vector<Routine> all{routine("a", "Run 10"), routine("b", "run 2"), routine("n", "Nova's", BotID::unknown("nova")),
                                   routine("c", "Run 10")};
    const auto mine = BotFeedTab::routines(BotID::claude(), all);
    std::vector<std::string> order;
    for (const auto& r : mine) order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));

    // "All" adds the 2 asking to the 3 results, including the one of z, which has no tab. Routine
    // a has two results and c none, and a zero is left off the label.
    const auto tabs = BotFeedTab::tabs(mine, 2, {said("1", "a", 5), said("2", "a", 6), said("3", "z", 7)});
    std::vector<std::string> labels;
    for (const auto& t : tabs) labels.push_back(t.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"Asking 2", "All 5", "run 2", "Run 10 2", "Run 10"}));
}

TEST(BotFeedTab, RowsOfEachTabNewestFirst) {
    // Put first in the input, so that its last place in the output shows undated rows sinking.
    FeedAsking undated = ask("c", "r0", "claude");
    const std::vector<BotFeedRow> asking{BotFeedRow::paused({undated, "t"}), BotFeedRow::paused({ask("c", "r9", "claude", Date{9}), "t"})};
    // x and z share the time 5 and must keep their given order.
    const std::vector<BotFeedResult> results{said("x", "a", 5), said("y", "b", 20), said("z", "a", 5)};
    const Routine a = routine("a", "A");
    struct Case {
        std::string tab;
        // Null for a tab that has no routine to show, be it a fixed tab or one whose routine can't
        // be found.
        const Routine* shown;
        std::vector<std::string> rows;
    };
    // "needs" holds just the asking rows, "all" merges both by time, and a routine's tab keeps its
    // own results. The unknown tab "gone" gives the results of both routines and no asking rows.
    const Case cases[] = {
        {"needs", nullptr, {"paused r9", "paused r0"}},
        {"all", nullptr, {"result y", "paused r9", "result x", "result z", "paused r0"}},
        {"a", &a, {"result x", "result z"}},
        {"gone", nullptr, {"result y", "result x", "result z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(BotFeedTab::rows(c.tab, asking, results, c.shown)), c.rows) << c.tab;
}

TEST(BotFeedTab, WordsOfAnEmptyTab) {
    auto cal = tabCalendar();
    const Date now = *platform::iso8601::withoutFraction("2025-03-03T15:00:00Z");  // Monday 10:00
    Routine chatty = routine("a", "Digest");
    // Having a chat is enough to avoid the claim that the routine hasn't run.
    chatty.chatID = "c";
    Routine ran = routine("b", "Sweep");
    // An empty run will do: that there is one matters here, not what it holds.
    ran.lastRun = RoutineRun{};
    Routine later = routine("c", "Backup");
    later.nextRunAt = *platform::iso8601::withoutFraction("2025-03-03T21:00:00Z");
    Routine tomorrow = routine("d", "Backup");
    // 14:00 UTC is 9:00 in New York on the next day, so the weekday is put before the time. The
    // 21:00 UTC of the routine above falls on the same day and reads as 4:00 PM alone.
    tomorrow.nextRunAt = *platform::iso8601::withoutFraction("2025-03-04T14:00:00Z");
    const Routine never = routine("e", "Cleanup");
    struct Case {
        std::string tab;
        const Routine* shown;
        std::vector<Routine> routines;
        std::string words;
    };
    // For "all" the words turn on the routine list: with one routine nothing has come yet, with
    // none the bot is said to have no routines.
    const Case cases[] = {
        {"needs", nullptr, {}, "Nothing from Claude needs you."},
        {"a", &chatty, {chatty}, "Nothing yet."},
        {"b", &ran, {ran}, "Nothing yet."},
        {"c", &later, {later}, "Backup hasn\u2019t run yet. Next run 4:00 PM."},
        {"d", &tomorrow, {tomorrow}, "Backup hasn\u2019t run yet. Next run Tue 9:00 AM."},
        {"e", &never, {never}, "Cleanup hasn\u2019t run yet."},
        {"all", nullptr, {never}, "Nothing yet."},
        {"all", nullptr, {}, "Claude has no routines yet. Each one you add gets its own tab here."},
    };
    for (const auto& c : cases) EXPECT_EQ(BotFeedTab::empty(c.tab, c.shown, c.routines, "Claude", now, *cal), c.words);
}

}  // namespace
}  // namespace velto::kit
