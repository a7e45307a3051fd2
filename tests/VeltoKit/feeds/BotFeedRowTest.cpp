/*
 * Checks the pieces a feed list is drawn from: the id and time a row gives for its case, the day
 * titles and clock words of FeedDay, and what BotFeedMemory keeps about tabs and the open feed.
 * Dates are fixed instants read through a New York calendar, because the day a row falls on
 * depends on the zone and not on the UTC date.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/feeds/BotFeedMemory.h"
#include "VeltoKit/feeds/BotFeedRow.h"

namespace velto::kit {
namespace {

using platform::Date;

std::unique_ptr<icu::Calendar> newYork() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

// The parse result is used unchecked, so the text must be a valid time without fractions of a
// second.
Date at(const char* iso) { return *platform::iso8601::withoutFraction(iso); }

FeedEntry entry(std::string key, std::optional<Date> when) {
    FeedEntry e;
    e.key = std::move(key);
    e.at = when;
    return e;
}

BotFeedRow paused(std::string request, std::optional<Date> when) {
    FeedAsking ask;
    ask.chatId = "c";
    ask.requestId = std::move(request);
    ask.at = when;
    return BotFeedRow::paused({ask, "Chat"});
}

TEST(BotFeedRow, IdentifiersAndTimesByCase) {
    BotFeedResult r;
    r.id = "k9";
    r.at = Date{50};
    // An entry may have no time, and the row passes that on as none instead of inventing one.
    const BotFeedRow card = BotFeedRow::card(entry("k", std::nullopt));
    EXPECT_EQ(card.id(), "card k");
    EXPECT_EQ(card.at(), std::nullopt);
    EXPECT_EQ(paused("r", Date{7}).id(), "paused r");
    EXPECT_EQ(paused("r", Date{7}).at(), Date{7});
    EXPECT_EQ(BotFeedRow::result(r).id(), "result k9");
    EXPECT_EQ(BotFeedRow::result(r).at(), Date{50});
}

TEST(FeedDay, TitlesClocksAndDayStarts) {
    auto cal = newYork();
    const Date now = at("2025-01-01T15:00:00Z");  // 10:00 on New Year's Day in New York
    struct Case {
        std::optional<Date> when;
        std::string title;
    };
    // Nearness is tried before the year: 04:30 UTC is 23:30 on Dec 31 in New York and reads
    // "Yesterday", though the year differs. Further off, the same year gives the weekday, and
    // another year gives the year instead.
    const Case cases[] = {
        {std::nullopt, ""},
        {at("2025-01-01T05:30:00Z"), "Today"},
        {at("2025-01-01T04:30:00Z"), "Yesterday"},  // still New Year's Eve there, and last year
        {at("2025-03-03T12:00:00Z"), "Monday, Mar 3"},
        {at("2024-03-03T12:00:00Z"), "Mar 3, 2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(FeedDay::title(c.when, now, *cal), c.title);
    // Locale data may put a narrow no-break space before PM, so the expected text pins a plain
    // one.
    EXPECT_EQ(FeedDay::clock(at("2025-03-03T20:05:00Z"), *cal), "3:05 PM") << "a plain space before PM";
    EXPECT_EQ(FeedDay::clock(std::nullopt, *cal), std::nullopt);

    // In New York these are 9:00 and 8:00 on Jan 1 and 8:00 on Dec 31, so a day starts at
    // positions 0 and 2.
    const std::vector<BotFeedRow> dated{paused("a", at("2025-01-01T14:00:00Z")), paused("b", at("2025-01-01T13:00:00Z")),
                                        paused("c", at("2024-12-31T13:00:00Z"))};
    // An undated row starts no day, and the dated row after it does, as it has no earlier day to
    // share.
    const std::vector<BotFeedRow> undated{paused("a", std::nullopt), paused("b", at("2025-01-01T13:00:00Z"))};
    struct Start {
        const std::vector<BotFeedRow>* rows;
        std::size_t position;
        bool starts;
    };
    // Position 3 is one past the last row and must answer false, not read beyond the end.
    const Start starts[] = {{&dated, 0, true},    {&dated, 1, false},   {&dated, 2, true},
                            {&undated, 0, false}, {&undated, 1, true}, {&dated, 3, false}};
    for (const auto& s : starts) EXPECT_EQ(FeedDay::startsDay(*s.rows, s.position, now, *cal), s.starts) << s.position;
}

TEST(BotFeedMemory, TabsOpeningAndWhatObserversHear) {
    BotFeedMemory memory;
    std::vector<BotFeedMemoryField> told;
    memory.observe([&](BotFeedMemoryField f) { told.push_back(f); });

    // With no tab chosen, the number of asks decides: one opens "needs", zero opens "all". A tab
    // once set wins over both.
    EXPECT_EQ(memory.tab(BotID::claude(), 1), "needs");
    EXPECT_EQ(memory.tab(BotID::claude(), 0), "all");
    memory.setTabs({{BotID::claude(), "r1"}});
    EXPECT_EQ(memory.tab(BotID::claude(), 3), "r1");
    EXPECT_EQ(memory.tab(BotID::claude(), 0), "r1");

    // Drops what was heard so far, so that the next check sees close() alone.
    told.clear();
    memory.close();
    EXPECT_TRUE(told.empty()) << "nothing open and not whole";
    memory.show(BotID::unknown("nova"));
    // Showing the bot that is already open changes nothing, so observers hear of it once.
    memory.show(BotID::unknown("nova"));
    EXPECT_EQ(told, std::vector<BotFeedMemoryField>{BotFeedMemoryField::openFor});
    EXPECT_TRUE(memory.isOpen(BotID::unknown("nova")));
    EXPECT_FALSE(memory.isOpen(BotID::unknown("vega")));
    memory.setWhole(true);
    told.clear();
    // Both values change and both are told, the open bot before the whole flag.
    memory.close();
    EXPECT_EQ(told, (std::vector<BotFeedMemoryField>{BotFeedMemoryField::openFor, BotFeedMemoryField::whole}));
    EXPECT_EQ(memory.openFor(), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
