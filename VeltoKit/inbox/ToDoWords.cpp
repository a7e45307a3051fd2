/*
 * Finds a due day written in a to-do's text, cuts its words out, and gives back the remaining
 * title with the day as text. read splits the text into words and makes one lower-case token for
 * each; Scan::at then tries its rules from token to token, and the last match wins. An index means
 * the same word in both lists, so they must stay equally long: matching uses the tokens, cutting
 * uses the original words. When today's text doesn't read, nothing matches or no title would be
 * left, the text comes back with single spaces and no due day.
 */
#include "VeltoKit/inbox/ToDoWords.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/inbox/ToDoDue.h"

namespace velto::kit {

namespace {

using platform::Date;

struct Tables {
    // Words that announce a date and are cut along with it. After one of them a short weekday
    // ("fri"), a lone month and "the 5th" count as dates too; without one they stay in the title.
    std::unordered_set<std::string> leads{"by", "on", "due", "before", "until", "til", "till"};
    std::unordered_map<std::string, int> weekdays;
    std::unordered_set<std::string> fullWeekdays;
    std::unordered_map<std::string, int> months;

    Tables() {
        const std::vector<std::vector<std::string>> days{
            {"sunday", "sun"},       {"monday", "mon"},  {"tuesday", "tue", "tues"},
            {"wednesday", "wed"},    {"thursday", "thu", "thur", "thurs"},
            {"friday", "fri"},       {"saturday", "sat"}};
        for (std::size_t i = 0; i < days.size(); ++i) {
            // The first spelling in a row is the full name, the only one that counts without an
            // announcing word.
            fullWeekdays.insert(days[i][0]);
            // Numbered from Sunday as 1, to match the weekday in DueDays::Parts.
            for (const auto& f : days[i]) weekdays.emplace(f, static_cast<int>(i) + 1);
        }
        const std::vector<std::vector<std::string>> ms{
            {"january", "jan"}, {"february", "feb"}, {"march", "mar"},  {"april", "apr"},
            {"may"},            {"june", "jun"},     {"july", "jul"},   {"august", "aug"},
            {"september", "sep", "sept"}, {"october", "oct"}, {"november", "nov"}, {"december", "dec"}};
        for (std::size_t i = 0; i < ms.size(); ++i)
            for (const auto& f : ms[i]) months.emplace(f, static_cast<int>(i) + 1);
    }
};

const Tables& tables() {
    static const Tables t;  // made once, read-only after
    return t;
}

// Words at every White_Space character.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(text.size());
    while (i < n) {
        const std::int32_t start = i;
        UChar32 c;
        // Moves i past one whole character. Malformed bytes give a negative c and are kept in the
        // word as they are.
        U8_NEXT(text.data(), i, n, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word.append(text.substr(start, i - start));
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Lower case, punctuation trimmed from both ends.
std::string token(const std::string& word) {
    // "(Friday)," becomes "friday", while the slash inside "5/6." stays. A word of nothing but
    // punctuation becomes an empty token, which still holds its place in the list.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(word);
    u.toLower(icu::Locale::getRoot());
    std::int32_t a = 0, b = u.length();
    while (a < b && u_ispunct(u.char32At(a))) a = u.moveIndex32(a, 1);
    // Steps by whole code points, so a surrogate pair is never split.
    while (b > a) {
        const std::int32_t prev = u.moveIndex32(b, -1);
        if (!u_ispunct(u.char32At(prev))) break;
        b = prev;
    }
    std::string out;
    u.tempSubStringBetween(a, b).toUTF8String(out);
    return out;
}

std::optional<std::int64_t> decimal(std::string_view s, bool signAllowed) {
    return platform::readInteger(s, signAllowed ? platform::IntegerSign::plusOrMinus : platform::IntegerSign::none);
}

// Reads "21" and "21st" alike; 0 and 32 are no days.
std::optional<std::int64_t> dayNumber(std::string t) {
    for (const char* ending : {"st", "nd", "rd", "th"})
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, ending) == 0) t.erase(t.size() - 2);
    auto n = decimal(t, true);
    if (!n || *n < 1 || *n > 31) return std::nullopt;
    return n;
}

// The rules for one call of read, all relative to today. now must hold the parts of today in the
// same calendar, and the calendar is only referenced, so it has to outlive the scan.
struct Scan {
    const icu::Calendar& cal;
    Date today;
    DueDays::Parts now;

    std::optional<Date> plusDays(std::int64_t k) const { return DueDays::addDays(cal, today, k); }
    std::optional<Date> plusMonths(std::int64_t k) const { return DueDays::addMonths(cal, today, k); }
    // The second modulo lifts a negative remainder: from Friday (6) to Monday (2) is -4, which
    // becomes 3 days ahead. The same weekday gives 0, so today itself.
    std::optional<Date> weekdayAhead(int d) const { return plusDays(((d - now.weekday) % 7 + 7) % 7); }

    std::optional<Date> nextMonthDay(std::int64_t m, std::int64_t e) const {
        auto d = DueDays::valid(cal, now.year, m, e);
        if (!d) return std::nullopt;
        // A day not yet past stays in this year, today included. On 10 May, "may 10" is today and
        // "may 3" is next year's.
        if (*d >= today) return d;
        return DueDays::valid(cal, std::int64_t(now.year) + 1, m, e);
    }
    std::optional<Date> monthAlone(std::int64_t m) const {
        // The first of the current month is today or already past, so its last day is taken
        // instead: the first of the next month less one day. Other months give their next first
        // day.
        if (m == now.month) {
            auto next = DueDays::valid(cal, now.year, m + 1, 1);
            // Month 13 is refused by valid, so December needs the first of January of the next
            // year.
            if (m == 12) next = DueDays::valid(cal, std::int64_t(now.year) + 1, 1, 1);
            if (!next) return std::nullopt;
            auto last = DueDays::addDays(cal, *next, -1);
            if (!last) return std::nullopt;
            auto p = DueDays::parts(cal, *last);
            if (!p) return std::nullopt;
            return DueDays::valid(cal, p->year, p->month, p->day);
        }
        return nextMonthDay(m, 1);
    }
    std::optional<Date> nextDayOfMonth(std::int64_t e) const {
        auto d = DueDays::valid(cal, now.year, now.month, e);
        if (!d) return std::nullopt;
        // On 20 May, the 25th is this month's and the 5th is 5 June.
        if (*d >= today) return d;
        if (now.month == 12) return DueDays::valid(cal, std::int64_t(now.year) + 1, 1, e);
        return DueDays::valid(cal, now.year, std::int64_t(now.month) + 1, e);
    }

    // n counts the tokens taken from i on, without the announcing words before them.
    struct Match {
        std::size_t n;
        Date date;
    };
    // nullopt: no rule matched; a Match with n == 0: "no match here".
    std::optional<Match> at(const std::vector<std::string>& t, std::size_t i, bool lead) const {
        const Tables& tb = tables();
        auto has = [&](std::size_t k) { return i + k < t.size(); };
        // No bounds check here, so has(k) must be true before tok(k) is used for a k above 0.
        auto tok = [&](std::size_t k) -> const std::string& { return t[i + k]; };
        // A sum that fails lets the later rules have their try, unlike stop, which ends them for
        // this position.
        auto hit = [](std::size_t n, std::optional<Date> d) -> std::optional<Match> {
            if (!d) return std::nullopt;
            return Match{n, *d};
        };
        // Used where a month and day were clearly written but don't exist. Without it "by april
        // 31" would fall through to the lone month rule and be due 1 April or 30 April.
        const std::optional<Match> stop = Match{0, Date{}};
        const std::string& t0 = tok(0);

        if (t0 == "today" || t0 == "tonight") return Match{1, today};
        if (t0 == "tomorrow" || t0 == "tmrw" || t0 == "tmr")
            if (auto m = hit(1, plusDays(1))) return m;
        if (t0 == "next" && has(1)) {
            if (tok(1) == "week")
                if (auto m = hit(2, plusDays(7))) return m;
            if (tok(1) == "month")
                if (auto m = hit(2, plusMonths(1))) return m;
            if (auto w = tb.weekdays.find(tok(1)); w != tb.weekdays.end()) {
                std::int64_t ahead = ((w->second - now.weekday) % 7 + 7) % 7;
                // On a Friday "next friday" is 7 days off, where "this friday" is today. "next
                // monday" is 3 days off, the same as "this monday".
                if (auto m = hit(2, plusDays(ahead == 0 ? 7 : ahead))) return m;
            }
        }
        if (t0 == "this" && has(1))
            if (auto w = tb.weekdays.find(tok(1)); w != tb.weekdays.end())
                if (auto m = hit(2, weekdayAhead(w->second))) return m;
        if (t0 == "in" && has(2)) {
            auto k = decimal(tok(1), false);
            // The upper limit keeps the sums small: 399 weeks are 2793 days. "in 400 days" stays
            // in the title.
            if (k && *k >= 1 && *k <= 399) {
                const std::string& unit = tok(2);
                // Only the start of the unit is compared, so "day" and "days" both pass.
                if (unit.starts_with("day"))
                    if (auto m = hit(3, plusDays(*k))) return m;
                if (unit.starts_with("week"))
                    if (auto m = hit(3, plusDays(7 * *k))) return m;
                if (unit.starts_with("month"))
                    if (auto m = hit(3, plusMonths(*k))) return m;
            }
        }
        if (auto w = tb.weekdays.find(t0); w != tb.weekdays.end() && (lead || tb.fullWeekdays.contains(t0)))
            if (auto m = hit(1, weekdayAhead(w->second))) return m;
        if (auto mo = tb.months.find(t0); mo != tb.months.end()) {
            const int m = mo->second;
            if (has(1)) {
                if (auto e = dayNumber(tok(1))) {
                    if (has(2)) {
                        auto y = decimal(tok(2), false);
                        // "May 5, 2026" takes three words, since its comma was trimmed from the
                        // token. A number outside this range is not taken as the year and stays in
                        // the title.
                        if (y && *y >= 2000 && *y <= 2200) {
                            auto d = DueDays::valid(cal, *y, m, *e);
                            return d ? Match{3, *d} : stop;
                        }
                    }
                    auto d = nextMonthDay(m, *e);
                    return d ? Match{2, *d} : stop;
                }
            }
            // Needs the announcing word because "may" and "march" are ordinary words as well.
            if (lead)
                if (auto r = hit(1, monthAlone(m))) return r;
        }
        // Day before month, as in "5 may" or "5th of may". A number with no month after it falls
        // through to the rules below.
        if (auto e = dayNumber(t0)) {
            if (has(1))
                if (auto mo = tb.months.find(tok(1)); mo != tb.months.end()) {
                    auto d = nextMonthDay(mo->second, *e);
                    return d ? Match{2, *d} : stop;
                }
            if (has(2) && tok(1) == "of")
                if (auto mo = tb.months.find(tok(2)); mo != tb.months.end()) {
                    auto d = nextMonthDay(mo->second, *e);
                    return d ? Match{3, *d} : stop;
                }
        }
        if (lead && t0 == "the" && has(1)) {
            const std::string& t1 = tok(1);
            // A trailing letter is required, so "by the 5th" is a date and "by the 5" is not.
            const bool ordinal = t1.size() >= 3 && std::isalpha(static_cast<unsigned char>(t1.back()));
            if (ordinal)
                if (auto e = dayNumber(t1)) {
                    if (has(2))
                        if (auto mo = tb.months.find(tok(2)); mo != tb.months.end()) {
                            auto d = nextMonthDay(mo->second, *e);
                            return d ? Match{3, *d} : stop;
                        }
                    // The forms with a month are tried before the bare ordinal; otherwise "by the
                    // 5th of may" would leave "of may" in the title.
                    if (has(3) && tok(2) == "of")
                        if (auto mo = tb.months.find(tok(3)); mo != tb.months.end()) {
                            auto d = nextMonthDay(mo->second, *e);
                            return d ? Match{4, *d} : stop;
                        }
                    auto d = nextDayOfMonth(*e);
                    return d ? Match{2, *d} : stop;
                }
        }
        // A numeric date: month/day or month/day/year.
        std::vector<std::int64_t> nums;
        std::size_t start = 0;
        bool numeric = true;
        while (start <= t0.size()) {
            auto slash = t0.find('/', start);
            if (slash == std::string::npos) slash = t0.size();
            // Empty pieces are skipped, so "5//6" reads like "5/6", while one piece that isn't a
            // number rules the whole token out.
            if (slash > start) {
                auto n = decimal(std::string_view(t0).substr(start, slash - start), true);
                if (!n) {
                    numeric = false;
                    break;
                }
                nums.push_back(*n);
            }
            start = slash + 1;
        }
        // The count also turns away a plain number, which has one piece. The month comes first:
        // "5/6" is 6 May.
        if (numeric && (nums.size() == 2 || nums.size() == 3) && nums[0] >= 1 && nums[0] <= 12 && nums[1] >= 1 &&
            nums[1] <= 31) {
            if (nums.size() == 2) return hit(1, nextMonthDay(nums[0], nums[1]));
            // A year from 0 to 99 is taken in this century: "5/6/26" is 2026.
            const std::int64_t y = nums[2] >= 0 && nums[2] < 100 ? 2000 + nums[2] : nums[2];
            return hit(1, DueDays::valid(cal, y, nums[0], nums[1]));
        }
        return std::nullopt;
    }
};

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Space, ",", ";", "-", en dash and em dash, from both ends.
std::string trimTitle(std::string_view s) { return std::string(platform::trimCharacters(s, U" ,;-\u2013\u2014")); }

}  // namespace

ToDoWords ToDoWords::read(std::string_view text, std::string_view todayText, const icu::Calendar& calendar) {
    const std::vector<std::string> words = splitWords(text);
    // Made up front as the answer for each early return below.
    ToDoWords plain{joined(words), std::nullopt};
    const auto today = ToDoDue::date(todayText, calendar);
    if (!today) return plain;
    const auto now = DueDays::parts(calendar, *today);
    if (!now) return plain;
    const Scan scan{calendar, *today, *now};

    std::vector<std::string> tokens;
    tokens.reserve(words.size());
    for (const auto& w : words) tokens.push_back(token(w));

    const Tables& tb = tables();
    std::optional<std::pair<std::size_t, std::size_t>> range;
    std::optional<platform::Date> found;
    for (std::size_t i = 0; i < tokens.size();) {
        // How many announcing words stand before i: 1 for "by friday", 2 for "by the friday". They
        // let the looser rules match and are cut with the date.
        std::size_t leadLength = 0;
        if (i >= 1 && tb.leads.contains(tokens[i - 1])) leadLength = 1;
        else if (i >= 2 && tokens[i - 1] == "the" && tb.leads.contains(tokens[i - 2])) leadLength = 2;
        const auto match = scan.at(tokens, i, leadLength > 0);
        if (match && match->n > 0) {
            // A later match replaces an earlier one: "plan friday demo by monday" is due Monday
            // and keeps "plan friday demo" as its title.
            range = {i - leadLength, i + match->n};
            found = match->date;
            // Skips the tokens just used. Otherwise "next friday" would match again at "friday",
            // and "next" would be left in the title.
            i += match->n;
        } else {
            ++i;
        }
    }
    if (!range) return plain;
    std::vector<std::string> rest;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (k < range->first || k >= range->second) rest.push_back(words[k]);
    // Cutting can leave separators at the ends: "Pay rent, by friday" leaves "Pay rent,", which is
    // trimmed to "Pay rent".
    std::string title = trimTitle(joined(rest));
    // A text that is only a date, such as "tomorrow", stays as the title and gets no due day.
    if (title.empty()) return plain;
    // found is set whenever range is. A day that can't be written with a four-digit year leaves
    // the text whole.
    auto due = DueDays::dayText(calendar, *found);
    if (!due) return plain;
    return ToDoWords{std::move(title), std::move(due)};
}

}  // namespace velto::kit
