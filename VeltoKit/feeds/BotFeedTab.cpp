/*
 * Shapes a bot's feed page from lists the caller already holds: which tabs there are and their
 * counts, which rows a tab shows, and what it says when it has none. Tabs and rows are tied by
 * routine id, so a result counted for a routine's tab is one that rows() keeps when that routine
 * is passed as `shown`. The functions keep no state, so the caller passes the same routines and
 * results to each for counts and rows to agree.
 */
#include "VeltoKit/feeds/BotFeedTab.h"

#include <algorithm>

#include <unicode/calendar.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/TextSearch.h"

namespace velto::kit {

std::string BotFeedTab::label() const {
    // Zero and negative counts both leave the bare title.
    if (count <= 0) return title;
    return title + " " + std::to_string(count);
}

std::vector<Routine> BotFeedTab::routines(const BotID& bot, const std::vector<Routine>& in) {
    std::vector<Routine> out;
    for (const auto& r : in)
        if (r.bot == bot) out.push_back(r);
    const platform::LocalizedOrder order;
    std::stable_sort(out.begin(), out.end(),
                     [&](const Routine& a, const Routine& b) { return order.compare(a.name, b.name) < 0; });
    return out;
}

std::vector<BotFeedTab> BotFeedTab::tabs(const std::vector<Routine>& routines, std::int64_t waiting,
                                         const std::vector<BotFeedResult>& said) {
    // With 2 asks waiting and 5 results, "Asking" shows 2 and "All" shows 7. A result whose
    // routine is not in `routines` still counts here but in no routine's tab.
    std::vector<BotFeedTab> out{{std::string(asking), "Asking", waiting},
                                {std::string(all), "All", waiting + static_cast<std::int64_t>(said.size())}};
    for (const auto& r : routines) {
        const auto n = std::count_if(said.begin(), said.end(), [&](const BotFeedResult& s) { return s.routineID == r.id; });
        out.push_back({r.id, r.name, static_cast<std::int64_t>(n)});
    }
    return out;
}

// The trailing underscore on `asking_` keeps the parameter from hiding the tab id `asking`, which
// the body compares with.
std::vector<BotFeedRow> BotFeedTab::rows(std::string_view tab, const std::vector<BotFeedRow>& asking_,
                                         const std::vector<BotFeedResult>& said, const Routine* shown) {
    std::vector<BotFeedRow> results;
    // `shown` narrows the results whatever the tab is, so "All" holds results of other routines
    // only when `shown` is null.
    for (const auto& s : said)
        if (!shown || s.routineID == shown->id) results.push_back(BotFeedRow::result(s));
    std::vector<BotFeedRow> out;
    if (tab == asking) {
        out = asking_;
    } else if (tab == all) {
        out = asking_;
        out.insert(out.end(), results.begin(), results.end());
    } else {
        out = std::move(results);
    }
    std::stable_sort(out.begin(), out.end(), [](const BotFeedRow& a, const BotFeedRow& b) {
        const auto x = a.at(), y = b.at();
        // With `b` undated, `a` goes first just when it has a time. Two undated rows are thus
        // equal, which the sort needs for a valid order and which leaves them in place.
        if (!y) return x.has_value();
        return x && *x > *y;
    });
    return out;
}

std::string BotFeedTab::empty(std::string_view tab, const Routine* shown, const std::vector<Routine>& routines,
                              std::string_view name, platform::Date now, const icu::Calendar& calendar) {
    if (tab == asking) return "Nothing from " + std::string(name) + " needs you.";
    if (shown) {
        // A chat or a last run is enough to count the routine as having run, so the words about
        // its next run are skipped.
        if (shown->chatID || shown->lastRun) return "Nothing yet.";
        std::string words = shown->name + " hasn\u2019t run yet.";
        if (const auto& next = shown->nextRunAt) {
            const auto locale = platform::calendarLocale(calendar);
            // The hour is enough for a run later today; for another day the weekday is added.
            const char* skeleton = platform::sameCalendarDay(calendar, *next, now) ? "jmm" : "Ejmm";
            words += " Next run " + platform::formatSkeleton(skeleton, *next, calendar, locale) + ".";
        }
        return words;
    }
    if (!routines.empty()) return "Nothing yet.";
    return std::string(name) + " has no routines yet. Each one you add gets its own tab here.";
}

}  // namespace velto::kit
