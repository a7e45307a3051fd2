#pragma once
// The tones and fixed formats of the money words: amounts always as US dollars in en_US, calendar days
// read from the hub's "YYYY-MM-DD" at midnight UTC and shown in UTC, moments in the user's own zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class TimeZone;
U_NAMESPACE_END

namespace velto::kit {

enum class MoneyTone { act, look, fine, calm, quiet };

// "overdue"/"urgent" act, "verify"/"soon" look, "ok" fine, anything else quiet; exact words.
MoneyTone moneyToneOfDue(std::string_view dueStatus);
// none quiet, "over"/"critical" act, "high" look, "moderate" calm, "good" fine, anything else quiet.
MoneyTone moneyToneOfBand(const std::optional<std::string>& band);

struct MoneyChip {
    std::string label;
    MoneyTone tone = MoneyTone::quiet;

    const std::string& id() const { return label; }
    bool operator==(const MoneyChip&) const = default;
};

struct MoneyVerdict {
    MoneyTone tone = MoneyTone::quiet;
    std::string headline;

    bool operator==(const MoneyVerdict&) const = default;
};

namespace MoneyText {

// "$1,235": no cents, halves to even.
std::string whole(double amount);
// "-$12.30": cents, halves to even; a double counts as its shortest decimal.
std::string exact(double amount);
// "Mar 5"; "—" when there is no date.
std::string shortDay(const std::optional<std::string>& date);
// "Thu, Mar 5"; "—" when there is no date.
std::string weekdayDay(const std::optional<std::string>& date);
// "2026-03" as "Mar"; text that isn't a month comes back unchanged.
std::string month(const std::string& yearMonth);
// "Today" for the same text, "Yesterday" for the day before, else weekdayDay.
std::string dayHeading(const std::string& day, const std::string& today);
// "no date", "yesterday", "today", "tomorrow", "in 3 days", "3 days ago".
std::string relativeDays(std::optional<std::int64_t> days);
// An ISO 8601 time as "Thu, Mar 5, 3:04 PM" in the user's locale and time zone; other text unchanged.
std::string moment(const std::string& timestamp);
std::string moment(const std::string& timestamp, const icu::Locale& locale, const icu::TimeZone& zone);

// The day rule: the first 10 characters as a real YYYY-MM-DD date; seconds since 1970 at midnight UTC.
std::optional<std::int64_t> dayStart(std::string_view text);

}  // namespace MoneyText
}  // namespace velto::kit
