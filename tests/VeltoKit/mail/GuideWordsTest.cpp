/*
 * Checks the words made from an item guide: the recommended option, the change banner, the undo
 * period, the age of the question and the closing time. The current time and the calendar are
 * handed in, so the results don't depend on the clock or zone of the machine. Tests start from a
 * small shared guide and add the part they need; a missing part gives no value rather than an
 * empty string.
 */
#include "VeltoKit/mail/GuideWords.h"

#include <memory>

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "tests/VeltoKit/mail/MailTesting.h"

namespace velto::kit {
namespace {

using mail_testing::time;

// ICU's createInstance takes ownership of the zone, so the raw pointer isn't deleted here. An
// unknown zone id gives GMT instead of a bad status, so a misspelt name would show up as wrong
// hours.
std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> c(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone(zone), icu::Locale("en_US"), status));
    EXPECT_TRUE(U_SUCCESS(status));
    return c;
}

ItemGuide guide() {
    ItemGuide g;
    g.title = "Pick one";
    // Two options share the id b on purpose: a lookup must take the first, so b means "Drop" and
    // not "Second b".
    g.options = {GuideOption{"a", "Keep", "", std::nullopt, std::nullopt},
                 GuideOption{"b", "Drop", "", std::nullopt, std::nullopt},
                 GuideOption{"b", "Second b", "", std::nullopt, std::nullopt}};
    return g;
}

TEST(GuideWords, RecommendationAndBanner) {
    ItemGuide g = guide();
    EXPECT_EQ(recommendedLine(g), std::nullopt);
    g.recommended = "b";
    EXPECT_EQ(recommendedOption(g)->label, "Drop");
    EXPECT_EQ(recommendedLine(g), "Recommended: Drop");
    // An id that matches no option recommends nothing.
    g.recommended = "zzz";
    EXPECT_EQ(recommendedOption(g), std::nullopt);

    struct Case {
        std::string note;
        std::optional<std::string> banner;
    };
    // The note is trimmed and keeps its own full stops without gaining another, so "It grew.."
    // still ends in two. A note of whitespace alone gives no banner.
    for (const Case& c : std::vector<Case>{
             {"The file moved.", "This changed since it was asked: The file moved. Your options below are updated."},
             {"  It grew..\n", "This changed since it was asked: It grew.. Your options below are updated."},
             {" \n\t ", std::nullopt}}) {
        g.changedSince = GuideChange{c.note, std::nullopt};
        EXPECT_EQ(changedBanner(g), c.banner) << c.note;
    }
}

TEST(GuideWords, UndoAndAskedAge) {
    ItemGuide g = guide();
    const platform::Date now = time(1'000'000);
    struct Undo {
        double ahead;
        std::optional<std::string> words;
    };
    // Time left is rounded up to whole days: 90 minutes and 86400 seconds are both 1 day, and one
    // second more makes 2. With nothing left, or a time already past, there are no words and
    // isUndoable agrees.
    for (const Undo& u : std::vector<Undo>{{0, std::nullopt},
                                          {-5, std::nullopt},
                                          {90 * 60, "Safe to try. You can undo this for 1 day."},
                                          {86400, "Safe to try. You can undo this for 1 day."},
                                          {86401, "Safe to try. You can undo this for 2 days."},
                                          {25 * 3600, "Safe to try. You can undo this for 2 days."}}) {
        g.undoableUntil = now + platform::Duration(u.ahead);
        EXPECT_EQ(undoWords(g, now), u.words) << u.ahead;
        EXPECT_EQ(isUndoable(g, now), u.words.has_value()) << u.ahead;
    }

    struct Asked {
        double ago;
        std::string longForm, shortForm;
    };
    // Ages are rounded down, the opposite of the undo period: 3599 seconds is 59 min and 47 hours
    // is one whole day. askedWords gets no calendar, so "yesterday" follows from elapsed time and
    // not from midnight. A time in the future counts as just now.
    for (const Asked& a : std::vector<Asked>{{59, "Asked just now", "Asked just now"},
                                             {-600, "Asked just now", "Asked just now"},
                                             {59 * 60 + 59, "Asked 59 min ago", "Asked 59 min ago"},
                                             {3600, "Asked 1 hour ago", "Asked 1 hr ago"},
                                             {7200, "Asked 2 hours ago", "Asked 2 hr ago"},
                                             {23 * 3600 + 59 * 60, "Asked 23 hours ago", "Asked 23 hr ago"},
                                             {47 * 3600, "Asked yesterday", "Asked yesterday"},
                                             {71 * 3600, "Asked 2 days ago", "Asked 2 days ago"}}) {
        const auto asked = now - platform::Duration(a.ago);
        EXPECT_EQ(askedWords(asked, now, false), a.longForm) << a.ago;
        EXPECT_EQ(askedWords(asked, now, true), a.shortForm) << a.ago;
    }
    EXPECT_EQ(askedWords(std::nullopt, now, true), std::nullopt);
}

TEST(GuideWords, ClosedTodayAndYesterdayInTwoZones) {
    ItemGuide g = guide();
    const auto closedAt = platform::Date::fromUnix(1741210260);  // 2025-03-05 21:31 UTC
    // This is 23:00 UTC: 18:00 in New York and 08:00 the next morning in Tokyo. The closing, at
    // 16:31 and 06:31 local time, falls on the current local day in both.
    const auto sameEvening = platform::Date::fromUnix(1741215600);
    const auto nextDay = platform::Date::fromUnix(1741298400);
    EXPECT_EQ(closedWords(g, sameEvening, *calendarIn("America/New_York")), std::nullopt);
    // Closed but without a time, so there is still nothing to say.
    g.closed = GuideClosed{ClosedHow::chose, "Picked", std::nullopt, std::nullopt};
    EXPECT_EQ(closedWords(g, sameEvening, *calendarIn("America/New_York")), std::nullopt);
    g.closed->at = closedAt;
    struct Case {
        const char* zone;
        platform::Date now;
        std::string words;
    };
    // The form for today writes am and pm in small letters, the one for yesterday in capitals.
    // Which form applies depends on the local day of the calendar's zone.
    for (const Case& c : std::vector<Case>{{"America/New_York", sameEvening, "Closed 4:31 pm"},
                                           {"Asia/Tokyo", sameEvening, "Closed 6:31 am"},
                                           {"America/New_York", nextDay, "Closed Yesterday 4:31 PM"},
                                           {"Asia/Tokyo", nextDay, "Closed Yesterday 6:31 AM"}})
        EXPECT_EQ(closedWords(g, c.now, *calendarIn(c.zone)), c.words) << c.zone;

    FeedEntry e;
    EXPECT_EQ(guideStillWaiting(e), std::nullopt);
    e.guide = g;
    e.guide->stillWaiting = "Waiting on the build";
    EXPECT_EQ(guideStillWaiting(e), "Waiting on the build");
}

}  // namespace
}  // namespace velto::kit
