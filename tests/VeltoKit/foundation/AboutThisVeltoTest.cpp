/*
 * Checks how a version report read from JSON becomes rows of words. The fixture holds a GMT
 * calendar and a fixed current time, so the expected words don't depend on the machine's clock or
 * zone. Rows come in a fixed order, with computers fifth when there is something to say, which is
 * why the tests pick rows by index.
 */
#include "VeltoKit/foundation/AboutThisVelto.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using AboutWords::Row;
using test::mustRead;

class AboutWordsTest : public ::testing::Test {
protected:
    AboutWordsTest() {
        // ICU does nothing when handed a status that already holds a failure, so it has to start
        // clear. The calendar takes ownership of the cloned zone.
        UErrorCode status = U_ZERO_ERROR;
        calendar.reset(new icu::GregorianCalendar(icu::TimeZone::getGMT()->clone(), status));
    }
    std::unique_ptr<icu::Calendar> calendar;
    // Times in 2026 are expected without a year and the one in 2025 with it, so moving this date
    // to another year changes the expected words.
    platform::Date now = *platform::json::parseHubTime("2026-06-01T12:00:00Z");

    std::vector<Row> rows(std::string_view json) { return AboutWords::rows(mustRead<AboutThisVelto>(json), now, *calendar); }
    std::optional<std::string> time(const char* text) { return AboutWords::time(std::string(text), now, *calendar); }
};

TEST_F(AboutWordsTest, EmptyReplyShowsNotChecked) {
    auto about = mustRead<AboutThisVelto>("{}");
    EXPECT_EQ(about, AboutThisVelto{});
    EXPECT_EQ(rows("{}"), (std::vector<Row>{{"version", "Version", "Not checked", {}},
                                            {"updated", "Last updated", "Not updated yet", {}},
                                            {"check", "Last install check", "Not checked", {}},
                                            {"backup", "Last backup", "Not checked", {}}}));
    // No report gives no rows at all, unlike an empty report, which gives four rows of fallback
    // words.
    EXPECT_TRUE(AboutWords::rows(std::nullopt, now, *calendar).empty());
    EXPECT_FALSE(test::read<AboutThisVelto>("[]"));
}

TEST_F(AboutWordsTest, VersionRow) {
    // With a release, the hub's version drops to the note; without one it moves up to be the value
    // and leaves no note.
    EXPECT_EQ(rows(R"({"install":{"release":"2.3"},"hub":{"version":"9f2c1"}})")[0], (Row{"version", "Version", "2.3", "Build 9f2c1"}));
    EXPECT_EQ(rows(R"({"hub":{"version":"9f2c1","build":3}})")[0], (Row{"version", "Version", "9f2c1", {}}));
}

TEST_F(AboutWordsTest, UpdatedCheckAndBackupRows) {
    auto r = rows(R"({"install":{"updatedAt":"2026-03-05T14:07:00Z","updatedFrom":"2.2"},
        "lastInstallCheck":{"at":"2025-03-05T14:07:00.250Z","problems":12},
        "lastBackup":{"at":"2026-01-02T00:05:00Z","ok":false}})");
    EXPECT_EQ(r[1], (Row{"updated", "Last updated", "Mar 5, 2:07 PM", "From 2.2"}));
    EXPECT_EQ(r[2], (Row{"check", "Last install check", "Mar 5, 2025, 2:07 PM", "12 problems found"}));
    EXPECT_EQ(r[3], (Row{"backup", "Last backup", "Jan 2, 12:05 AM", "It didn't work"}));

    // An unreadable time takes its note with it: "From 2.2" isn't shown without a time.
    EXPECT_EQ(rows(R"({"install":{"updatedAt":"soon","updatedFrom":"2.2"}})")[1], (Row{"updated", "Last updated", "Not updated yet", {}}));
    // A readable time isn't enough for a backup; without ok it counts as not checked.
    EXPECT_EQ(rows(R"({"lastBackup":{"at":"2026-01-02T00:05:00Z"}})")[3].value, "Not checked");
    for (auto [n, words] : {std::pair{0, "No problems found"}, {1, "1 problem found"}, {12, "12 problems found"}}) {
        auto row = rows(R"({"lastInstallCheck":{"at":"2026-01-02T00:05:00Z","problems":)" + std::to_string(n) + "}}")[2];
        EXPECT_EQ(row.note, words);
    }
}

TEST_F(AboutWordsTest, ComputersRow) {
    // Only true and false count: a, b and c match and d doesn't, while e, the "yes" and the bare 5
    // count on neither side.
    auto r = rows(R"({"computers":[{"machine":"a","matchesHub":true},{"machine":"b","matchesHub":true},5,
        {"machine":"c","matchesHub":true},{"machine":"d","matchesHub":false},{"machine":"e"},{"matchesHub":"yes"}]})");
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[4], (Row{"computers", "Computers", "3 on this version", "1 on another version"}));
    EXPECT_EQ(rows(R"({"computers":[{"machine":"a"},{"machine":"b"},{"machine":"c"},{"machine":"d"}]})").size(), 4u);
    auto about = mustRead<AboutThisVelto>(R"({"computers":[{"machine":3},"x",{"machine":"b","matchesHub":true}]})");
    // The bare "x" is dropped alone, but an object with a bad machine stays with an empty name, so
    // three elements leave two.
    ASSERT_EQ(about.computers.size(), 2u);
    EXPECT_EQ(about.computers[0].machine, "");
}

TEST_F(AboutWordsTest, TimeForm) {
    EXPECT_EQ(time("2026-03-05T00:05:00Z"), "Mar 5, 12:05 AM");
    EXPECT_EQ(time("2026-03-05T12:00:00Z"), "Mar 5, 12:00 PM");
    EXPECT_EQ(time("2026-03-05T12:00:00.5Z"), "Mar 5, 12:00 PM");
    EXPECT_EQ(time("2026-03-05T23:59:00+0000"), "Mar 5, 11:59 PM");
    EXPECT_EQ(time("2026-03-05"), std::nullopt);
    EXPECT_EQ(time(""), std::nullopt);
    EXPECT_EQ(AboutWords::time(std::nullopt, now, *calendar), std::nullopt);
    // the calendar's own zone decides the day and hour
    std::unique_ptr<icu::Calendar> tokyo(calendar->clone());
    // The calendar takes ownership of the new zone. Tokyo is nine hours ahead, so 20:00 on Mar 5
    // becomes 5:00 on Mar 6.
    tokyo->adoptTimeZone(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    EXPECT_EQ(AboutWords::time(std::string("2026-03-05T20:00:00Z"), now, *tokyo), "Mar 6, 5:00 AM");
}

}  // namespace
}  // namespace velto::kit
