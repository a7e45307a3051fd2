/*
 * Turns the guidance held on one item into short English lines for a screen. A function whose
 * source field is absent returns nothing, so the caller can leave that line out. The undo line
 * relies on the same test that tells whether undoing is still possible, and the recommended line
 * on the lookup of the option.
 */
#include "VeltoKit/mail/GuideWords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/TimeAgo.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/MomentWords.h"
#include "VeltoKit/foundation/ShortTime.h"

namespace velto::kit {

std::optional<GuideOption> recommendedOption(const ItemGuide& guide) {
    if (!guide.recommended) return std::nullopt;
    // An id that matches none of the options gives nothing, so no recommended line is made for it.
    for (const auto& option : guide.options)
        if (option.id == *guide.recommended) return option;
    return std::nullopt;
}

std::optional<std::string> recommendedLine(const ItemGuide& guide) {
    auto option = recommendedOption(guide);
    if (!option) return std::nullopt;
    return "Recommended: " + option->label;
}

std::optional<std::string> changedBanner(const ItemGuide& guide) {
    if (!guide.changedSince) return std::nullopt;
    // Trimming comes first so that a note of blanks alone counts as empty.
    std::string note(platform::trimWhitespace(guide.changedSince->note));
    if (note.empty()) return std::nullopt;
    // The sentence adds its own full stop, so "Price rose." and "Price rose" read the same.
    if (note.ends_with('.')) note.pop_back();
    return "This changed since it was asked: " + note + ". Your options below are updated.";
}

bool isUndoable(const ItemGuide& guide, platform::Date now) {
    // The end is exclusive, which keeps the time left above zero in undoWords.
    return guide.undoableUntil && *guide.undoableUntil > now;
}

std::optional<std::string> undoWords(const ItemGuide& guide, platform::Date now) {
    if (!isUndoable(guide, now)) return std::nullopt;
    // Seconds to days, rounded up: 90000 s is about 1.04 days and shows as 2, while 3600 s shows
    // as 1.
    const double days = std::ceil((*guide.undoableUntil - now).count() / 86400.0);
    const bool one = days < 2;
    // The cap comes before the cast because converting a double too large for the integer type is
    // undefined.
    const std::int64_t shown = one ? 1 : static_cast<std::int64_t>(std::min(days, 1e15));
    return "Safe to try. You can undo this for " + std::to_string(shown) + (one ? " day." : " days.");
}

std::optional<std::string> askedWords(const std::optional<platform::Date>& asked, platform::Date now, bool shortForm) {
    if (!asked) return std::nullopt;
    using platform::AgoUnit;
    const platform::Ago ago =
        platform::countAgo((now - *asked).count(), {platform::AgoRounding::down, AgoUnit::minute, AgoUnit::day, 24});
    const std::string count = std::to_string(ago.count);
    if (ago.ahead || ago.count == 0) return "Asked just now";
    if (ago.unit == AgoUnit::minute) return "Asked " + count + " min ago";
    if (ago.unit == AgoUnit::hour) {
        if (shortForm) return "Asked " + count + " hr ago";
        return "Asked " + count + (ago.count == 1 ? " hour ago" : " hours ago");
    }
    if (ago.count == 1) return "Asked yesterday";
    return "Asked " + count + " days ago";
}

std::optional<std::string> closedWords(const ItemGuide& guide, platform::Date now, const icu::Calendar& calendar) {
    if (!guide.closed || !guide.closed->at) return std::nullopt;
    const platform::Date at = *guide.closed->at;
    if (platform::sameCalendarDay(calendar, at, now)) {
        const icu::Locale locale = platform::calendarLocale(calendar);
        icu::UnicodeString clock = icu::UnicodeString::fromUTF8(shortTime(at, locale, &calendar.getTimeZone()));
        // ICU may put a narrow no-break space (U+202F) before AM or PM; a plain one replaces it.
        clock.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
        clock.toLower(locale);
        std::string text;
        clock.toUTF8String(text);
        return "Closed " + text;
    }
    std::string moment = momentWords(at, now, calendar);
    // The 6 is the length of "Today " with its space.
    if (moment.starts_with("Today ")) moment.erase(0, 6);
    return "Closed " + moment;
}

std::optional<std::string> guideStillWaiting(const FeedEntry& entry) {
    if (!entry.guide) return std::nullopt;
    return entry.guide->stillWaiting;
}

}  // namespace velto::kit
