#include <gtest/gtest.h>

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/simpletz.h>

#include "VeltoKit/feeds/FeedSnooze.h"

namespace velto::kit {
namespace {

constexpr int32_t hour = 3600 * 1000;

std::unique_ptr<icu::Calendar> calendarIn(icu::TimeZone* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto cal = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return cal;
}

// A moment given by its UTC clock on 2026-06-10 (or another day), so the expected hours don't hang on
// how the calendar reads a wall time.
platform::Date utc(int h, int m, int day = 10, int month = UCAL_JUNE) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar g(icu::TimeZone::getGMT()->clone(), status);
    g.clear();
    g.set(2026, month, day, h, m, 0);
    return platform::Date::fromUnix(g.getTime(status) / 1000.0);
}

std::vector<std::pair<std::int64_t, std::string>> flat(const std::vector<FeedSnooze>& choices) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const auto& c : choices) out.emplace_back(c.hours, c.words);
    return out;
}

TEST(FeedSnooze, ChoicesByTheTimeOfDayInAPinnedZone) {
    // Three hours east of UTC, no clock changes: a wall time of 17:00 is 14:00 UTC.
    auto cal = calendarIn(new icu::SimpleTimeZone(3 * hour, "Pinned+3"));
    struct Case {
        int h, m;  // the wall clock
        std::optional<std::int64_t> tonight;
    };
    const std::vector<Case> cases{{17, 0, 3},  {6, 0, 14},  {0, 10, 20},           {18, 29, 2},
                                  {18, 45, 1}, {19, 30, 1}, {19, 31, std::nullopt}, {20, 0, std::nullopt},
                                  {22, 15, std::nullopt}, {1, 0, 19}};
    for (const auto& c : cases) {
        platform::Date now = utc(c.h, c.m) - platform::Duration(3 * 3600);
        EXPECT_EQ(FeedSnooze::tonightHours(now, *cal), c.tonight) << c.h << ":" << c.m;
        std::vector<std::pair<std::int64_t, std::string>> expected{{1, "1 hour"}};
        if (c.tonight && *c.tonight >= 2) expected.emplace_back(*c.tonight, "Tonight");
        expected.emplace_back(24, "Tomorrow");
        EXPECT_EQ(flat(FeedSnooze::decideLater(now, *cal)), expected) << c.h << ":" << c.m;
        EXPECT_EQ(flat(FeedSnooze::choices()), (std::vector<std::pair<std::int64_t, std::string>>{
                                                   {1, "1 hour"}, {4, "4 hours"}, {24, "Tomorrow"}, {168, "Next week"}}));
    }
    EXPECT_EQ(FeedSnooze::tonightHour, 20);
}

TEST(FeedSnooze, ASkippedEveningIsTakenForwardAndARepeatedOneFirst) {
    UErrorCode status = U_ZERO_ERROR;
    // UTC in winter; on 10 March the clocks jump from 19:00 to 21:00, so 20:00 never happens that day.
    auto* skipping = new icu::SimpleTimeZone(0, "Skips8pm", UCAL_MARCH, 10, 0, 19 * hour, UCAL_OCTOBER, 10, 0,
                                             2 * hour, status);
    skipping->setDSTSavings(2 * hour, status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto skip = calendarIn(skipping);
    // 15:00 UTC: the next time that exists after the gap is 21:00 wall, 19:00 UTC.
    EXPECT_EQ(FeedSnooze::tonightHours(utc(15, 0, 10, UCAL_MARCH), *skip), 4);

    // One hour ahead in summer; on 10 October the clocks go from 21:00 back to 20:00, so 20:00 comes twice:
    // first at 19:00 UTC, then at 20:00 UTC.
    auto* repeating = new icu::SimpleTimeZone(0, "Repeats8pm", UCAL_MARCH, 10, 0, 2 * hour, UCAL_OCTOBER, 10, 0,
                                              21 * hour, status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto repeat = calendarIn(repeating);
    EXPECT_EQ(FeedSnooze::tonightHours(utc(15, 0, 10, UCAL_OCTOBER), *repeat), 4);
    // Between the two: the first has passed, and it is the one meant.
    EXPECT_EQ(FeedSnooze::tonightHours(utc(19, 30, 10, UCAL_OCTOBER), *repeat), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
