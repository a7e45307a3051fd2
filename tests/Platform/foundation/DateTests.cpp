/*
 * Checks how UTC times are read from and written to ISO 8601 text, with dates held as seconds
 * since 2001. Expected values come from the C library through one helper, so the parsers are not
 * measured against their own arithmetic. The narrow fast parser is tried first, then the general
 * one that also takes zone offsets, and last the writers, whose output goes back through the fast
 * parser.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"

using namespace velto::platform;

namespace {

// Seconds since 2001 of a UTC date, computed independently through timegm.
double reference(int y, int mo, int d, int h, int mi, int s) {
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC whatever the local zone is, and counts from 1970; subtracting
    // the offset moves the origin to 2001.
    return static_cast<double>(timegm(&t)) - Date::unixOffset;
}

struct FastCase {
    const char* text;
    bool accepted;
    double expected;  // seconds since 2001 when accepted
};

TEST(HubTime, FastParserTable) {
    const double base = reference(2024, 5, 1, 10, 20, 30);
    // The fast form checks each field's range but not the length of the month: 30 February 2024 is
    // taken and rolls on to 1 March, while day 0 and day 32 are refused. Second 60 likewise
    // becomes the next minute.
    const FastCase cases[] = {
        {"2024-05-01T10:20:30Z", true, base},
        {"2024-05-01T10:20:30.5Z", true, base + 0.5},
        {"2024-05-01T10:20:30.123456789987Z", true, base + 0.123456789},
        {"2024-05-01T10:20:30.Z", false, 0},
        {"2024-02-30T00:00:00Z", true, reference(2024, 3, 1, 0, 0, 0)},
        {"2024-05-01T10:20:60Z", true, reference(2024, 5, 1, 10, 21, 0)},
        {"2024-13-01T00:00:00Z", false, 0},
        {"2024-05-01T24:00:00Z", false, 0},
        {"2024-05-01T10:60:00Z", false, 0},
        {"2024-05-01t10:20:30Z", false, 0},
        {"2024-05-01T10:20:30z", false, 0},
        {"2024-05-01T10:20:30+0200", false, 0},
        {"2024-05-01T10:20:30", false, 0},
        {"2024-05-00T10:20:30Z", false, 0},
        {"2024-05-32T10:20:30Z", false, 0},
        {"2024-05-01T10:20:3aZ", false, 0},
        {"2024-05-01T10:20:30.1x5Z", false, 0},
        {"1999-12-31T23:59:59Z", true, reference(1999, 12, 31, 23, 59, 59)},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        auto d = iso8601::fast(c.text);
        EXPECT_EQ(d.has_value(), c.accepted) << c.text;
        if (d && c.accepted) {
            // A double near 7.4e8 has steps of about 1.2e-7, so fractions are compared with a
            // tolerance.
            EXPECT_NEAR(d->sinceReference, c.expected, 1e-6) << c.text;
        }
    }
}

TEST(HubTime, GeneralFormsTakeWhatTheFastOneRefuses) {
    const double base = reference(2024, 5, 1, 10, 20, 30);
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"2024-05-01T10:20:30+0200", base - 7200},
        {"2024-05-01T10:20:30+02:00", base - 7200},
        {"2024-05-01T10:20:30.250-0130", base + 0.25 + 5400},
        {"2024-05-01T10:20:30", std::nullopt},
        {"2024-02-30T00:00:00+0000", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-05-01T10:20:30.Z", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = json::parseHubTime(c.text);
        ASSERT_EQ(d.has_value(), c.expected.has_value()) << c.text;
        if (d) {
            EXPECT_NEAR(d->sinceReference, *c.expected, 1e-6) << c.text;
        }
    }
}

TEST(HubTime, WritersRoundTrip) {
    Date d{reference(2024, 5, 1, 10, 20, 30) + 0.123};
    // The millisecond form keeps the .123, and the seconds form drops it.
    EXPECT_EQ(iso8601::writeMillis(d), "2024-05-01T10:20:30.123Z");
    EXPECT_EQ(iso8601::writeSeconds(d), "2024-05-01T10:20:30Z");
    EXPECT_NEAR(iso8601::fast(iso8601::writeMillis(d))->sinceReference, d.sinceReference, 1e-6);
    // A fraction that rounds up to the next second carries into it.
    Date nearly{reference(2024, 12, 31, 23, 59, 59) + 0.9996};
    EXPECT_EQ(iso8601::writeMillis(nearly), "2025-01-01T00:00:00.000Z");
}

}  // namespace
