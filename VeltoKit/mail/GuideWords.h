#pragma once
// The lines a screen shows for the hub's guidance on an item: the recommended option, how long a step
// can be undone, what changed since the question, its age and how it closed. The time and the calendar
// come in; nothing reads a clock.

#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/feeds/ItemGuide.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

// The first option whose id is the recommended one.
std::optional<GuideOption> recommendedOption(const ItemGuide& guide);
// "Recommended: <label>".
std::optional<std::string> recommendedLine(const ItemGuide& guide);
// "This changed since it was asked: <note>. Your options below are updated."
std::optional<std::string> changedBanner(const ItemGuide& guide);
bool isUndoable(const ItemGuide& guide, platform::Date now);
// "Safe to try. You can undo this for <n> day(s)." with the days rounded up, never below 1.
std::optional<std::string> undoWords(const ItemGuide& guide, platform::Date now);
// "Asked just now", "Asked 5 min ago", "Asked 2 hours ago" ("2 hr" when short), "Asked yesterday",
// "Asked 3 days ago"; a time in the future is just now.
std::optional<std::string> askedWords(const std::optional<platform::Date>& asked, platform::Date now, bool shortForm);
// "Closed 4:31 pm" on the day of `now`, else "Closed " and the moment's words ("Yesterday 4:31 PM").
std::optional<std::string> closedWords(const ItemGuide& guide, platform::Date now, const icu::Calendar& calendar);
// The guide's still-waiting words.
std::optional<std::string> guideStillWaiting(const FeedEntry& entry);

}  // namespace velto::kit
