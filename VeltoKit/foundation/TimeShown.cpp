/*
 * Puts a moment into words as an age, a clock time or both, and holds the one style choice of the
 * process. `words` settles the style, then calls `relative`, `clock` or both and joins the
 * results. The choice sits behind `lock_`, while `seen_` records who read it so that a change can
 * reach them. Raw names, titles and examples come from one table indexed by the style's number.
 */
#include "VeltoKit/foundation/TimeShown.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/calendar.h>

#include "Platform/foundation/TimeAgo.h"
#include "VeltoKit/foundation/MomentWords.h"

namespace velto::kit {

TimeShown& TimeShown::shared() {
    static TimeShown* one = new TimeShown();  // lives as long as the process
    return *one;
}

TimeShown::Style TimeShown::style() const {
    // Recorded before the lock is taken, so the change tracking doesn't run while `lock_` is held.
    seen_.read();
    platform::MutexLock hold(lock_);
    return style_;
}

void TimeShown::setStyle(Style style) {
    {
        // The inner block ends before the notices go out: an observer that calls `style()`
        // straight away would otherwise wait for a mutex its own thread holds.
        platform::MutexLock hold(lock_);
        if (style_ == style) return;
        style_ = style;
    }
    seen_.changed();
    changed();
}

std::string TimeShown::relative(platform::Date date, platform::Date now) {
    using platform::AgoUnit;
    // With rounding at each step, 90 seconds are 1.5 minutes and read "2 min ago".
    const platform::Ago ago = platform::countAgo(
        (now - date).count(), {platform::AgoRounding::nearestByStep, AgoUnit::second, AgoUnit::day, 48});
    const std::string count = std::to_string(ago.count);
    if (ago.ahead || ago.unit == AgoUnit::second) return "just now";
    if (ago.unit == AgoUnit::minute) return count + " min ago";
    if (ago.unit == AgoUnit::hour) return count + " hr ago";
    return count + " days ago";
}

std::string TimeShown::clock(platform::Date date, platform::Date now, const icu::Calendar& calendar) {
    std::string words = momentWords(date, now, calendar);
    static constexpr std::string_view today = "Today ";
    // "Today 4:31 PM" becomes "4:31 PM"; "Yesterday 11:50 PM" stays whole.
    if (words.starts_with(today)) words.erase(0, today.size());
    return words;
}

std::string TimeShown::words(platform::Date date, platform::Date now, std::optional<Style> style) {
    const Style chosen = style.value_or(shared().style());
    if (chosen == Style::relative) return relative(date, now);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    // The calendar pointer is used only after ICU reports success; on failure the clock words are
    // empty.
    std::string clockWords = U_SUCCESS(status) ? clock(date, now, *calendar) : std::string();
    if (chosen == Style::clock) return clockWords;
    return relative(date, now) + " \u00B7 " + clockWords;
}

namespace {
struct StyleFacts {
    std::string_view raw, title, example;
};
// Rows stand in the order of the enumerators, because the lookups below index by the enum's value.
// A new style needs its row at the same position, and an entry in `allStyles` to be found by its
// raw text.
constexpr std::array<StyleFacts, 3> styleFacts{{{"relative", "Relative", "3 hr ago"},
                                                {"clock", "Clock time", "4:31 PM"},
                                                {"both", "Both", "3 hr ago \u00B7 4:31 PM"}}};
}  // namespace

std::string_view rawValue(TimeShown::Style style) { return styleFacts[static_cast<size_t>(style)].raw; }
std::string_view title(TimeShown::Style style) { return styleFacts[static_cast<size_t>(style)].title; }
std::string_view example(TimeShown::Style style) { return styleFacts[static_cast<size_t>(style)].example; }

std::optional<TimeShown::Style> timeStyleFromRaw(std::string_view text) {
    for (auto s : TimeShown::allStyles)
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

std::string shortWorkTime(double seconds) {
    // The cap keeps the cast within the range of long long; NaN and infinities count as 0.
    long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::min(seconds, 9.2e18)) : 0;
    if (whole < 60) return std::to_string(whole) + "s";
    if (whole < 3600) return std::to_string(whole / 60) + "m";
    // 3725 seconds: 3725 / 3600 is 1, the remaining 125 / 60 is 2, giving "1h 2m".
    return std::to_string(whole / 3600) + "h " + std::to_string(whole % 3600 / 60) + "m";
}

}  // namespace velto::kit
