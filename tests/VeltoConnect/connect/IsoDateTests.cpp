// The stamps of the connect folder's files.

#include <gtest/gtest.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/IsoDate.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// Offsets are folded into UTC: 11:00:00 at +0100 or +01:00 is 10:00:00Z, the same moment as base.
// A space in place of the T, a date without a time, empty text and no text give no date.
TEST(IsoDate, ReadsBothFormsAndNothingElse) {
    const Date base = Date::fromUnix(1741082400);  // 2025-03-04T10:00:00Z
    struct Case {
        std::optional<std::string_view> text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2025-03-04T10:00:00Z", base},
        {"2025-03-04T10:00:00.250Z", base + Duration(0.25)},
        {"2025-03-04T11:00:00+0100", base},
        {"2025-03-04T11:00:00+01:00", base},
        {"2025-03-04 10:00:00Z", std::nullopt},
        {"2025-03-04", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = isoDate(c.text);
        // An assertion that stops the test, because the comparison below dereferences c.expected
        // and needs both sides to agree.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text.value_or("(none)");
        if (got) {
            EXPECT_NEAR(got->sinceReference, c.expected->sinceReference, 1e-6) << *c.text;
        }
    }
}

}  // namespace
}  // namespace velto::connect
