/*
 * Checks how chats are searched, grouped, lifted to the top and summed up for lists, and the words
 * shown with them. Most tests fill a `ChatState` through `setChats`, ask it for a result and
 * compare only titles and ids, in order. The current time and the calendar are passed in, so day
 * groups don't depend on the machine's clock or zone. The remaining tests call the list order,
 * heading and grouping functions directly, without a state.
 */
#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "tests/VeltoKit/chat/ChatTesting.h"
#include "VeltoKit/chat/ChatLists.h"
#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {
namespace {

using test::ids;

using test::chatAt;


// Titles, each with the ids of its chats.
std::vector<std::pair<std::string, std::vector<std::string>>> shape(const std::vector<ChatGroup>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    // Only titles, ids and their order survive, so a failed comparison prints something short and
    // other chat fields can't affect it.
    for (const auto& g : groups) out.emplace_back(g.title, ids(g.chats));
    return out;
}

std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    // `createInstance` takes ownership of the time zone, so it isn't freed here. ICU answers an
    // unknown zone name with GMT and no error, so a misspelled zone would pass the check below and
    // quietly test the wrong day.
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

Chat titled(std::string id, double at, std::string title, std::string preview = "") {
    Chat c = chatAt(std::move(id), at);
    c.title = std::move(title);
    // Replaces whatever `chatAt` put there, so a search can match only the words given by the
    // test.
    c.preview = std::move(preview);
    return c;
}

TEST(ChatListSearch, TitlesAndPreviewsIgnoringCaseNotAccents) {
    // Case rules depend on the locale: in Turkish, the small form of "I" has no dot, and "LOGIN"
    // would not match "login". Pinning it keeps the result the same on each machine.
    test::PinnedLocale english("en_US");
    ChatState state;
    state.setChats({titled("a", 3, "Summer été plans"), titled("b", 2, "Fix the login", "the ete word"),
                    titled("c", 1, "Other", "Deploy LOGIN page")});
    struct Case {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"a", "b", "c"}},       {"   ", {"a", "b", "c"}},     {"\tlogin  ", {"b", "c"}},
        {"LOGIN", {"b", "c"}},       {"deploy", {"c"}},            {"ÉTÉ", {"a"}},
        {"ete", {"b"}},              {"summer\n", {}},             {"nothing", {}},
    };
    // Spaces and tabs around the search are dropped, and a blank search finds all chats. A newline
    // is kept, so "summer\n" finds nothing. Accents count: "ÉTÉ" finds only a, with "été" in its
    // title, and "ete" only b, with "ete" in its preview.
    for (const auto& k : cases) EXPECT_EQ(ids(state.chatsMatching(k.search)), k.found) << k.search;
}

TEST(ChatListGroups, ByProjectBotAndNone) {
    ChatState state;
    auto in = [](Chat c, std::optional<std::string> project) {
        c.project = std::move(project);
        return c;
    };
    // Only this bot gets a name from the hub's list. The others show the fallbacks: Claude's own
    // name, and for "outside:Mail sorter" the part after the colon.
    state.bots = {test::namedBot(BotID::codex(), "Builder")};
    state.setChats({in(chatAt("a", 6, BotID::codex()), "work/my-ai_tool"), in(chatAt("b", 5), std::nullopt),
                    in(chatAt("c", 4, BotID::fromRaw("outside:Mail sorter")), "ios-app"),
                    in(chatAt("d", 3, BotID::codex()), "work/my-ai_tool")});
    auto cal = calendarIn("UTC");
    const platform::Date now{10};
    using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // A project's title is made from the last part of its path, with dashes and underscores as
    // spaces and known words in their usual case: "work/my-ai_tool" becomes "My AI Tool". "No
    // project" stands last although its chat b, at 5, is newer than c, at 4.
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::project, "", now, *cal)),
              (Shape{{"My AI Tool", {"a", "d"}}, {"iOS App", {"c"}}, {"No project", {"b"}}}));
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::bot, "", now, *cal)),
              (Shape{{"Builder", {"a", "d"}}, {"Claude", {"b"}}, {"Mail sorter", {"c"}}}));
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::none, "", now, *cal)), (Shape{{"", {"a", "b", "c", "d"}}}));
    // The search runs on the chats before they are grouped, and groups left without a chat are not
    // listed.
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::project, "Chat b", now, *cal)), (Shape{{"No project", {"b"}}}));
    // Ungrouped lists are included here: when nothing is found there is no group at all, not one
    // empty group without a title.
    for (auto by : allChatGroupings) EXPECT_TRUE(state.chatGroups(by, "nothing like it", now, *cal).empty());
}

TEST(ChatListGroups, ByDayInTheCalendarsZone) {
    // 2026-01-15 00:01 in New York is 05:01 UTC; in Tokyo it is 14:01 on the 15th.
    const platform::Date now = platform::Date::fromUnix(1768453260);  // 2026-01-15T05:01:00Z
    ChatState state;
    // The times sit around midnight in New York. "two-min-ago" is 04:59 UTC, which is 23:59 on the
    // 14th there but 13:59 on the 15th in Tokyo. "day-before" is one day earlier still.
    state.setChats({chatAt("now", now.sinceReference), chatAt("two-min-ago", (now - platform::Duration(120)).sinceReference),
                    chatAt("day-before", (now - platform::Duration(86400 + 120)).sinceReference),
                    chatAt("week", (now - platform::Duration(7 * 86400)).sinceReference)});
    using Shape = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Days are counted by the calendar, not in spans of 24 hours: two minutes ago is already
    // yesterday, and "day-before", at 23:59 on the 13th, falls under "Earlier".
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::day, "", now, *calendarIn("America/New_York"))),
              (Shape{{"Today", {"now"}}, {"Yesterday", {"two-min-ago"}}, {"Earlier", {"day-before", "week"}}}));
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::day, "", now, *calendarIn("Asia/Tokyo"))),
              (Shape{{"Today", {"now", "two-min-ago"}}, {"Yesterday", {"day-before"}}, {"Earlier", {"week"}}}));
    state.setChats({chatAt("week", (now - platform::Duration(7 * 86400)).sinceReference)});
    // Days without chats get no heading, so "Today" and "Yesterday" are absent.
    EXPECT_EQ(shape(state.chatGroups(ChatGrouping::day, "", now, *calendarIn("UTC"))), (Shape{{"Earlier", {"week"}}}));
}

TEST(ChatListOrderTest, LiftingAskingAndWorkingChats) {
    const std::vector<ChatGroup> groups{{"One", {chatAt("a", 1), chatAt("both", 1)}}, {"Two", {chatAt("w", 1)}},
                                        {"Three", {chatAt("rest", 1)}}};
    // "both" is asking and working at once, to show that such a chat is lifted once, with the
    // asking ones ahead of "w".
    auto asking = [](const Chat& c) { return c.id == "a" || c.id == "both"; };
    auto working = [](const Chat& c) { return c.id == "w" || c.id == "both"; };
    auto lifted = ChatListOrder::split(groups, asking, working, false);
    EXPECT_EQ(ids(lifted.top), (std::vector<std::string>{"a", "both", "w"}));
    // Groups "One" and "Two" lost all their chats to the top and disappear with them.
    EXPECT_EQ(shape(lifted.groups), (std::vector<std::pair<std::string, std::vector<std::string>>>{{"Three", {"rest"}}}));
    // With the last argument true the groups stay whole, so a lifted chat is listed at the top and
    // in its group.
    auto kept = ChatListOrder::split(groups, asking, working, true);
    EXPECT_EQ(ids(kept.top), ids(lifted.top));
    EXPECT_EQ(kept.groups, groups);
}

TEST(RecentChatsTest, CountsAndStatuses) {
    ChatState state;
    Chat asking = chatAt("asking", 3), working = chatAt("working", 2);
    // Both chats are busy, so only the open request below can tell them apart. It outranks
    // working.
    asking.busy = working.busy = true;
    state.setChats({asking, working, chatAt("idle", 1)});
    Message open = test::message("m", "asking", "", MessageStatus::running());
    // A permission request with no answer after it, in a message still running, is what makes the
    // chat need the user.
    open.updates.push_back(test::acp(R"({"sessionUpdate":"_permission_request","requestId":"r"})"));
    state.threads["asking"] = {open};
    auto recent = state.recentChats(5);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0].status, StatusWord::needsYou);
    EXPECT_EQ(recent[1].status, StatusWord::working);
    EXPECT_EQ(recent[2].status, StatusWord::resting);
    EXPECT_EQ(ids({recent[0].chat, recent[1].chat}), (std::vector<std::string>{"asking", "working"}));
    EXPECT_EQ(state.recentChats(2).size(), 2u);
    EXPECT_TRUE(state.recentChats(0).empty());
    // A negative count gives an empty list. It must not turn into a huge unsigned size.
    EXPECT_TRUE(state.recentChats(-1).empty());
}

TEST(ChatHeadingLine, Sentences) {
    Bot bot = test::namedBot(BotID::claude(), "Claude");
    bot.machine = "studio";
    bot.computers = {"studio", "laptop"};
    // Both variants are copies of `bot`, so this one keeps the computers "studio" and "laptop"
    // while `alone` has none.
    Bot unavailable = bot;
    unavailable.online = true;
    unavailable.available = false;
    Bot alone = bot;
    alone.computers = {};
    struct Case {
        const Bot* bot;
        StatusWord status;
        std::optional<std::string> machine;
        const char* line;
    } cases[] = {
        {nullptr, StatusWord::online, std::nullopt, "Not checked"},
        {&bot, StatusWord::unknown, std::nullopt, "Not checked"},
        {&bot, StatusWord::online, std::nullopt, "On your studio"},
        {&bot, StatusWord::online, "  ", "On your studio"},          // a blank machine is none
        {&bot, StatusWord::offline, " laptop ", "On your laptop"},   // another of its computers, whatever the status
        {&bot, StatusWord::online, "attic", "Your attic is offline"},
        {&alone, StatusWord::online, "attic", "On your attic"},       // a bot without computers works there
        {&alone, StatusWord::resting, "attic", "Your attic is idle"},
        {&unavailable, StatusWord::offline, std::nullopt, "Claude isn't available on your studio"},
        {&unavailable, StatusWord::resting, std::nullopt, "Your studio is idle"},
        {&bot, StatusWord::offline, std::nullopt, "Your studio is offline"},
        {&bot, StatusWord::needsYou, std::nullopt, "Your studio is asking"},
    };
    // The chat's own machine, trimmed, comes before the bot's. If the bot lists computers, that
    // machine must be among them: "laptop" gives "On your laptop" even with status offline, and
    // "attic" counts as offline even with status online. The words "isn't available" need status
    // offline from a bot that is itself online; with status resting the same bot is idle.
    for (const auto& k : cases)
        EXPECT_EQ(chatHeadingLine(k.bot, k.status, k.machine), k.line) << k.line;
}

TEST(ChatGroupings, WordsAndThePhonesSetting) {
    // The raw value is what gets stored, so each one must read back as the same grouping.
    for (auto g : allChatGroupings) EXPECT_EQ(chatGroupingFromRaw(rawValue(g)), g);
    EXPECT_EQ(title(ChatGrouping::day), "Date");
    // Raw values are matched by exact case.
    EXPECT_EQ(chatGroupingFromRaw("Day"), std::nullopt);
    // In the order of `allPhoneChatGroupings`, one title for each entry. A new phone grouping
    // needs its title added here, as the loop runs over that list.
    const char* titles[] = {"None", "Project", "Bot", "Date"};
    for (size_t i = 0; i < allPhoneChatGroupings.size(); ++i) {
        EXPECT_EQ(title(allPhoneChatGroupings[i]), titles[i]);
        EXPECT_EQ(phoneChatGroupingFromRaw(rawValue(allPhoneChatGroupings[i])), allPhoneChatGroupings[i]);
    }
    // Newest first is plain order on the phone and has no grouping behind it.
    EXPECT_EQ(grouping(PhoneChatGrouping::newest), std::nullopt);
    EXPECT_EQ(grouping(PhoneChatGrouping::day), ChatGrouping::day);
    // With no saved setting the phone falls back to newest first, the same as for a saved "none".
    EXPECT_EQ(phoneChatGroupingFromSaved(std::nullopt), PhoneChatGrouping::newest);
    EXPECT_EQ(phoneChatGroupingFromSaved("none"), PhoneChatGrouping::newest);
    EXPECT_EQ(phoneChatGroupingFromSaved("bot"), PhoneChatGrouping::bot);
}

}  // namespace
}  // namespace velto::kit
