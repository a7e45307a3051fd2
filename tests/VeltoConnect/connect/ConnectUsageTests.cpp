// "usage.json" read leniently, the panel's limit rows and the menu-bar percent.

#include <gtest/gtest.h>

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/ConnectUsage.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// 2025-03-04T10:00:00Z, a Tuesday.
const Date now = Date::fromUnix(1741082400);

std::string at(double secondsFromNow) { return platform::iso8601::writeMillis(now + Duration(secondsFromNow)); }

std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto c = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return c;
}

UsageFile readUsage(const std::string& bytes) {
    auto file = UsageFile::decode(bytes);
    EXPECT_TRUE(file) << bytes;
    return file.valueOr({});
}

std::vector<UsageRow> rows(const std::string& bytes, const char* zone = "UTC") {
    return UsageFile::limitRows(readUsage(bytes), now, *calendarIn(zone), icu::Locale("en_US"));
}

TEST(UsageFile, ReadingDropsOrDefaultsBadPartsOnly) {
    auto f = readUsage(R"({"accounts":[
        {"bot":"claude","machine":4,"readAt":7,"problem":null,"name":["x"],"limits":[
            {"id":"five_hour","usedPercent":42},
            "text",
            {"id":"seven_day","usedPercent":"42"},
            {"usedPercent":3},
            {"id":"opus","label":5,"usedPercent":12.5,"resetsAt":false}]},
        {"machine":"Studio"},
        7,
        {"bot":"codex","limits":{"id":"five_hour"}},
        {"bot":"hermes","machine":"Air","readAt":"r","problem":"p","name":"Mine","extra":1}]})");
    ASSERT_EQ(f.accounts.size(), 3u);
    EXPECT_EQ(f.accounts[0].machine, "");
    EXPECT_EQ(f.accounts[0].readAt, std::nullopt);
    EXPECT_EQ(f.accounts[0].name, std::nullopt);
    EXPECT_EQ(f.accounts[0].limits,
              (std::vector<UsageFile::Limit>{{"five_hour", "five_hour", 42, std::nullopt},
                                             {"opus", "opus", 12.5, std::nullopt}}));
    EXPECT_EQ(f.accounts[1].bot, "codex");
    EXPECT_TRUE(f.accounts[1].limits.empty());
    EXPECT_EQ(f.accounts[2], (UsageFile::Account{"hermes", "Air", {}, "r", "p", "Mine"}));
}

TEST(UsageFile, OnlyATopLevelThatIsNotAnObjectFails) {
    struct Case {
        std::string bytes;
        bool reads;
        size_t accounts;
    };
    const Case cases[] = {
        {"{}", true, 0},
        {R"({"accounts":null})", true, 0},
        {R"({"accounts":"all"})", true, 0},
        {R"({"accounts":[{"bot":"claude"}]})", true, 1},
        {R"([{"bot":"claude"}])", false, 0},
        {"", false, 0},
        {R"({"accounts":[{"bot":"claude"})", false, 0},
        {std::string("\x1f\x8b\x08\0binary", 10), false, 0},
    };
    for (const Case& c : cases) {
        auto f = UsageFile::decode(c.bytes);
        EXPECT_EQ(f.ok(), c.reads) << c.bytes;
        if (f) {
            EXPECT_EQ(f->accounts.size(), c.accounts) << c.bytes;
        }
    }
}

TEST(LimitRows, NoFileOrNoAccountsGiveNoRows) {
    auto calendar = calendarIn("UTC");
    EXPECT_TRUE(UsageFile::limitRows(std::nullopt, now, *calendar, icu::Locale("en_US")).empty());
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
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].id, "0 claude");
    EXPECT_EQ(r[0].problem, std::nullopt);
    EXPECT_EQ(r[0].note, std::nullopt);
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
    EXPECT_EQ(r[0].note, "On Studio · Read 10m ago");
    EXPECT_EQ(r[1].note, "On Air");
    EXPECT_EQ(r[2].note, std::nullopt);
    EXPECT_EQ(r[3].note, "Read 2h ago");
    EXPECT_EQ(r[4].note, std::nullopt);
}

TEST(MenuBarPercent, TheFullestRunningFiveHourWindowFromSeventy) {
    struct Case {
        const char* name;
        std::string limits;
        std::optional<std::string> percent;
    };
    auto limit = [](double used, const std::string& resets = "", const char* id = "five_hour") {
        std::string s = std::string(R"({"id":")") + id + R"(","usedPercent":)" + std::to_string(used);
        if (!resets.empty()) s += R"(,"resetsAt":")" + resets + "\"";
        return s + "}";
    };
    const Case cases[] = {
        {"seventy", limit(70), "70%"},
        {"rounds", limit(99.5, at(60)), "100%"},
        {"justUnder", limit(69.99), std::nullopt},
        {"afterReset", limit(95, at(0)), std::nullopt},
        {"otherWindow", limit(95, "", "seven_day"), std::nullopt},
        {"largest", limit(72) + "," + limit(88, "bad time") + "," + limit(99, at(-1)), "88%"},
    };
    for (const Case& c : cases) {
        auto file = readUsage(R"({"accounts":[{"bot":"claude","limits":[)" + c.limits + "]}]}");
        EXPECT_EQ(menuBarPercent(file, now), c.percent) << c.name;
    }
    auto withProblem =
        readUsage(R"({"accounts":[{"bot":"claude","problem":"x","limits":[)" + limit(95) + R"(]},)"
                  R"({"bot":"codex","limits":[)" + limit(75) + "]}]}");
    EXPECT_EQ(menuBarPercent(withProblem, now), "75%");
}

}  // namespace
}  // namespace velto::connect
