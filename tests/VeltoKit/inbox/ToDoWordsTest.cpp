#include "VeltoKit/inbox/ToDoWords.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "VeltoKit/inbox/ToDoDue.h"

namespace velto::kit {
namespace {

std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return c;
}

TEST(ToDoWords, ReadsTheDueDayOutOfTheTitle) {
    const auto utc = calendarIn("UTC");
    struct Case {
        const char* typed;
        const char* title;
        std::optional<std::string> due;
    };
    // Today, 5 March 2025, is a Wednesday. So this wednesday is the 5th and next wednesday the
    // 12th, while next friday is the coming 7th. A past day moves on: the 1st becomes 1 April and
    // 3/4 becomes 4 March 2026. By may gives the month's first day, but by march, already begun,
    // its last. Doubtful words stay in the title: fri without by, the 1st without on or by, counts
    // of 0 or 400 days, and days the year doesn't have, such as 2/29 in 2025.
    const Case cases[] = {
        {"Send the report by Friday", "Send the report", "2025-03-07"},
        {"Send the report by Friday,", "Send the report", "2025-03-07"},
        {"Call mom tomorrow", "Call mom", "2025-03-06"},
        {"Tomorrow: call mom", "call mom", "2025-03-06"},
        {"Call mom \u201ctomorrow\u201d", "Call mom", "2025-03-06"},
        {"Water plants friday", "Water plants", "2025-03-07"},
        {"Water plants fri", "Water plants fri", std::nullopt},
        {"Water plants by fri", "Water plants", "2025-03-07"},
        {"Meet this wednesday", "Meet", "2025-03-05"},
        {"Meet next wednesday", "Meet", "2025-03-12"},
        {"Meet next friday", "Meet", "2025-03-07"},
        {"Meet next week", "Meet", "2025-03-12"},
        {"Meet next month", "Meet", "2025-04-05"},
        {"Renew passport in 3 weeks", "Renew passport", "2025-03-26"},
        {"Renew passport in 0 days", "Renew passport in 0 days", std::nullopt},
        {"Renew passport in 400 days", "Renew passport in 400 days", std::nullopt},
        {"Renew passport in 99999999999999999999 days", "Renew passport in 99999999999999999999 days", std::nullopt},
        {"Pay rent on the 1st", "Pay rent", "2025-04-01"},
        {"Pay rent the 1st", "Pay rent the 1st", std::nullopt},
        {"Report by the 31st", "Report", "2025-03-31"},
        {"Plan trip may 5", "Plan trip", "2025-05-05"},
        {"Ask what we may do", "Ask what we may do", std::nullopt},
        {"Finish by may", "Finish", "2025-05-01"},
        {"Finish by march", "Finish", "2025-03-31"},
        {"Dentist 3/14", "Dentist", "2025-03-14"},
        {"Dentist 3/4", "Dentist", "2026-03-04"},
        {"File taxes on 4/15/26", "File taxes", "2026-04-15"},
        {"Party feb 30", "Party feb 30", std::nullopt},
        {"Party 2/29", "Party 2/29", std::nullopt},
        {"Book flights may 5 2030", "Book flights", "2030-05-05"},
        {"Book flights may 5 1999", "Book flights 1999", "2025-05-05"},
        {"Meet today, then tomorrow", "Meet today, then", "2025-03-06"},
        {"Buy milk - tomorrow", "Buy milk", "2025-03-06"},
        {"tomorrow", "tomorrow", std::nullopt},
        {"  Buy   milk\t", "Buy milk", std::nullopt},
        {"", "", std::nullopt},
    };
    // Of two day phrases just the last is read, and a title that is nothing but a day stays whole,
    // since taking the day out would leave it empty.
    for (const Case& c : cases)
        EXPECT_EQ(ToDoWords::read(c.typed, "2025-03-05", *utc), (ToDoWords{c.title, c.due})) << c.typed;
    // Without a readable today there is nothing to count from, so tomorrow stays in the title.
    EXPECT_EQ(ToDoWords::read("Call mom tomorrow", "soon", *utc), (ToDoWords{"Call mom tomorrow", std::nullopt}));
}

TEST(ToDoWords, DaysFollowTheCalendarsZoneAcrossAClockChange) {
    const auto ny = calendarIn("America/New_York");
    // The clocks move forward on 9 March 2025 in New York.
    EXPECT_EQ(ToDoWords::read("Ship in 5 days", "2025-03-05", *ny).due, "2025-03-10");
    EXPECT_EQ(ToDoWords::read("Ship sunday", "2025-03-08", *ny).due, "2025-03-09");
    EXPECT_EQ(ToDoWords::read("Ship next week", "2025-03-08", *ny).due, "2025-03-15");
    // February has no 31st, so a month on from 31 January is held at the 28th.
    EXPECT_EQ(ToDoWords::read("Ship in 1 month", "2025-01-31", *ny).due, "2025-02-28");
}

TEST(ToDoWords, AHugeTitleReadsWithoutTrouble) {
    const auto utc = calendarIn("UTC");
    // A 24-byte phrase repeated some 41,667 times; a reader that rescanned the whole text for each
    // one would slow down quadratically.
    std::string typed;
    while (typed.size() < 1'000'000) typed += "word by the 5th of may, ";
    const auto read = ToDoWords::read(typed, "2025-03-05", *utc);
    EXPECT_EQ(read.due, "2025-05-05");
}

TEST(ToDoDue, ReadsThreeNumbersBetweenDashes) {
    const auto utc = calendarIn("UTC");
    struct Case {
        const char* text;
        std::optional<std::string> day;
    };
    // Empty pieces between dashes are dropped and a plus sign is accepted, but there must be
    // exactly three numbers. 30 February rolls over to 2 March instead of being refused.
    const Case cases[] = {
        {"2024-05-07", "2024-05-07"},
        {"2024-5-7", "2024-05-07"},
        {"-2024--05-07-", "2024-05-07"},
        {"+2024-05-07", "2024-05-07"},
        {"2024-05-07T10:00", std::nullopt},
        {"2025-02-30", "2025-03-02"},
        {"2024-05", std::nullopt},
        {"2024-05-07-01", std::nullopt},
        {"99999999999999999999-05-07", std::nullopt},
        {"9223372036854775807-05-07", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto d = ToDoDue::date(c.text, *utc);
        EXPECT_EQ(d ? DueDays::dayText(*utc, *d) : std::nullopt, c.day) << c.text;
    }
    const auto early = DueDays::make(*utc, 987, 3, 5);
    ASSERT_TRUE(early);
    EXPECT_EQ(DueDays::dayText(*utc, *early), "0987-03-05");
    // These years make a date but no day text, unlike 987, which is padded to 0987.
    for (std::int64_t year : {0, 10000, 99992}) {
        const auto far = DueDays::make(*utc, year, 2, 28);
        ASSERT_TRUE(far) << year;
        EXPECT_EQ(DueDays::dayText(*utc, *far), std::nullopt) << year;
    }
    // A date the due day can't be written for stays in the title.
    const auto typed = ToDoWords::read("pay rent 2/28/99992", "2025-03-05", *utc);
    EXPECT_EQ(typed.title, "pay rent 2/28/99992");
    EXPECT_EQ(typed.due, std::nullopt);
}

}  // namespace
}  // namespace velto::kit
