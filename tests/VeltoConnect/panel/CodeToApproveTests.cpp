/*
 * Checks how a pairing and the present time become the code and the expiry words that the panel
 * shows. One table covers the countdown's rounding on its own, the other covers the whole step
 * from a written expiry stamp to a code, or to an empty one. Both measure from the same fixed
 * moment, so the results don't depend on the real clock.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Date.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoConnect/panel/CodeToApprove.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

const Date wordsNow = *platform::iso8601::withoutFraction("2026-03-01T10:00:00Z");

// A countdown: the seconds left rounded up, then the minutes rounded up, so a code reads "1m" only
// within its last minute and a last fraction of a second still reads as a second.
TEST(CodeToApprove, ExpiryWordsRoundUpToSecondsThenMinutes) {
    // Rounding happens twice. 59.2 s becomes 60 s and so "1m", while 60.001 s becomes 61 s and
    // then two minutes. 59 s stays below 60 after the first step and keeps its seconds.
    struct Case {
        double left;
        const char* words;
    } cases[] = {{0.2, "1s"},   {1, "1s"},     {45, "45s"},   {58.5, "59s"}, {59, "59s"},   {59.2, "1m"},
                 {59.99, "1m"}, {60, "1m"},    {60.001, "2m"}, {61, "2m"},   {119.9, "2m"}, {120, "2m"},
                 {121, "3m"},   {3600, "60m"}, {3600.5, "61m"}};
    for (auto& c : cases) EXPECT_EQ(expiryWords(wordsNow + Duration(c.left), wordsNow), c.words) << c.left;
}

TEST(CodeToApprove, APairingCodeShowsWhileItsExpiryLiesAhead) {
    using Pairing = ConnectState::Pairing;
    // An expiry must lie strictly ahead: one equal to now already gives the empty code, as does
    // one that can't be read. With the zone offset, 11:00:30+01:00 is 10:00:30Z, so 30 s are left.
    struct Case {
        const char* what;
        std::optional<Pairing> pairing;
        CodeToApprove code;
    } cases[] = {
        {"no pairing", std::nullopt, {}},
        {"expired a second ago", Pairing{"482913", isoDate("2026-03-01T09:59:59Z")}, {}},
        {"expires now", Pairing{"482913", isoDate("2026-03-01T10:00:00Z")}, {}},
        {"an unreadable expiry", Pairing{"482913", isoDate("soon")}, {}},
        {"61 s left", Pairing{"482913", isoDate("2026-03-01T10:01:01Z")}, {"482913", "Expires in 2m"}},
        {"59.2 s left", Pairing{"482913", isoDate("2026-03-01T10:00:59.200Z")}, {"482913", "Expires in 1m"}},
        {"59 s left", Pairing{"482913", isoDate("2026-03-01T10:00:59Z")}, {"482913", "Expires in 59s"}},
        {"a zone offset", Pairing{"A1", isoDate("2026-03-01T11:00:30+01:00")}, {"A1", "Expires in 30s"}},
    };
    for (auto& c : cases) EXPECT_EQ(codeToApprove(c.pairing, wordsNow), c.code) << c.what;
}

}  // namespace
}  // namespace velto::connect
