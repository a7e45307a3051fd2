// The panel's usage rows, worded from "usage.json": one row per account with its limit lines, bars, tones,
// problems and notes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "VeltoConnect/panel/UsageRows.h"
#include "tests/VeltoConnect/connect/UsageTesting.h"

namespace velto::connect {
namespace {

using usage_testing::at;
using usage_testing::now;
using usage_testing::readUsage;

// Feeds inline usage JSON through readUsage and usageRows, then compares the ids, lines, problems
// and notes that come out. Every case shares one fixed now, and at() gives times in seconds from
// it; the expected words put now at 10:00 AM UTC. The zone and the US English locale are passed
// in, so clock times in the expected text don't depend on the machine.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone that createTimeZone allocates, so nothing here deletes it.
    auto c = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return c;
}

std::vector<UsageRow> rows(const std::string& bytes, const char* zone = "UTC") {
    return usageRows(readUsage(bytes), now, *calendarIn(zone), icu::Locale("en_US"));
}

TEST(LimitRows, NoFileOrNoAccountsGiveNoRows) {
    auto calendar = calendarIn("UTC");
    EXPECT_TRUE(usageRows(std::nullopt, now, *calendar, icu::Locale("en_US")).empty());
    EXPECT_TRUE(rows(R"({"accounts":[]})").empty());
    EXPECT_EQ(menuBarPercent(std::nullopt, now), std::nullopt);
    EXPECT_EQ(menuBarPercent(readUsage("{}"), now), std::nullopt);
}

TEST(LimitRows, LinesCarryWordsBarsAndTones) {
    const std::string file = R"({"accounts":[{"bot":"claude","limits":[
        {"id":"five_hour","label":"5-hour","usedPercent":69.5,"resetsAt":")" + at(2 * 3600) + R"("},
        {"id":"seven_day","label":"Week","usedPercent":70},
        {"id":"opus","label":"Opus","usedPercent":90,"resetsAt":"not a time"},
        {"id":"over","usedPercent":120},
        {"id":"under","usedPercent":-3},
        {"id":"gone","label":"Old","usedPercent":99,"resetsAt":")" + at(-60) + R"("}]}]})";
    auto r = rows(file);
    // An assert, because indexing r[0] in an empty vector would be undefined.
    ASSERT_EQ(r.size(), 1u);
    // The id joins the account's position and its bot, so two accounts of one bot stay distinct.
    EXPECT_EQ(r[0].id, "0 claude");
    EXPECT_EQ(r[0].problem, std::nullopt);
    EXPECT_EQ(r[0].note, std::nullopt);
    // Tone follows the unrounded figure: 69.5 reads 70% yet stays good, while 70 is attention.
    // Bars are clamped to 0 to 1, but the words keep 120% and -3%. A missing label falls back to
    // the id, an unreadable reset time is left out, and a reset already past drops both percentage
    // and bar.
    const std::vector<LimitLine> expected = {
        {"Claude · 5-hour 70% · resets 12 PM", 0.695, Tone::good},
        {"Week 70%", 0.7, Tone::attention},
        {"Opus 90%", 0.9, Tone::bad},
        {"over 120%", 1.0, Tone::bad},
        {"under -3%", 0.0, Tone::good},
        {"Old reset at 9:59 AM", std::nullopt, Tone::faint},
    };
    EXPECT_EQ(r[0].lines, expected);
}

TEST(LimitRows, ProblemsAndEmptyAccountsShowOneProblemLine) {
    auto r = rows(R"({"accounts":[
        {"bot":"codex","problem":"Signed out","limits":[{"id":"five_hour","usedPercent":95}]},
        {"bot":"hermes"},
        {"bot":"gemini","name":"Work","problem":"Busy"},
        {"bot":"ñandu"},
        {"bot":""}]})");
    ASSERT_EQ(r.size(), 5u);
    // A problem replaces the limit lines, so the 95% isn't shown.
    EXPECT_EQ(r[0], (UsageRow{"0 codex", {}, "Codex · Signed out", std::nullopt}));
    EXPECT_EQ(r[1], (UsageRow{"1 hermes", {}, "Hermes · Nothing read yet", std::nullopt}));
    EXPECT_EQ(r[2].problem, "Work · Busy");
    EXPECT_EQ(r[3].problem, "Ñandu · Nothing read yet");
    EXPECT_EQ(r[4], (UsageRow{"4 ", {}, " · Nothing read yet", std::nullopt}));
}

TEST(LimitRows, NotesNameTheComputerOnlyWhenAProviderRepeatsAndTheAgeAfterTenMinutes) {
    auto r = rows(R"({"accounts":[
        {"bot":"claude","machine":"Studio","readAt":")" + at(-601) + R"("},
        {"bot":"claude","machine":"Air","readAt":")" + at(-600) + R"("},
        {"bot":"claude","machine":""},
        {"bot":"codex","machine":"Studio","readAt":")" + at(-7200) + R"("},
        {"bot":"hermes","machine":"Studio","readAt":"last week"}]})");
    ASSERT_EQ(r.size(), 5u);
    // The age needs more than 600 seconds: 601 gives 10m, exactly 600 gives none.
    EXPECT_EQ(r[0].note, "On Studio · Read 10m ago");
    EXPECT_EQ(r[1].note, "On Air");
    EXPECT_EQ(r[2].note, std::nullopt);
    // Codex appears once, so its computer goes unnamed.
    EXPECT_EQ(r[3].note, "Read 2h ago");
    EXPECT_EQ(r[4].note, std::nullopt);
}

}  // namespace
}  // namespace velto::connect
