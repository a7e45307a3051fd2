/*
 * Reads, writes and describes what starts a routine: a schedule, an event or a webhook. JSON is
 * read into one variant, with an unknown alternative for kinds and contents that can't be used,
 * and the same variant is written back or put into words. Cron text is split into fields and tried
 * against a few shapes that have a plain sentence; the rest is shown as it stands. Weekdays count
 * from Sunday as 0, and a 7 from cron is folded to 0 before it is worded. The tables of event and
 * day names are indexed by number, so their order is part of the logic.
 */
#include "VeltoKit/routines/RoutineTrigger.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cctype>
#include <limits>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/NextByte.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/MomentWords.h"

namespace velto::kit {
namespace {

// The position of a name is the number of its RoutineEvent::Case, cast both ways, so a new event
// must take the same place in both.
constexpr std::string_view eventNames[] = {"task.added", "run.failed", "computer.online", "plan.item.added", "plan.item.assigned",
                                           "plan.item.state"};
constexpr std::string_view fullDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Also the names that weekday() accepts in cron text, once lowercased.
constexpr std::string_view shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr platform::ByteSet blanks(" \t\n\r\v\f");
constexpr platform::ByteSet commas(","), dashes("-"), slashes("/");

// Past `most` pieces it stops at the next one, which is enough to tell a text of too many.
std::vector<std::string> fieldsOf(std::string_view text, const platform::ByteSet& cuts = blanks,
                                  std::size_t most = std::numeric_limits<std::size_t>::max()) {
    // Empty pieces are dropped: "1,,2" gives "1" and "2", and cuts at either end add nothing.
    std::vector<std::string> out;
    for (std::size_t i = cuts.span(text, 0); i < text.size(); i = cuts.span(text, i)) {
        const std::size_t start = i;
        // The min turns "no further cut" into the end of the text, so the last piece is taken
        // whole.
        i = std::min(cuts.find(text, start), text.size());
        out.emplace_back(text.substr(start, i - start));
        if (out.size() > most) break;
    }
    return out;
}

// A decimal whole number with an optional sign.
std::optional<int64_t> number(std::string_view s) { return platform::readInteger(s); }

std::string clock(int64_t hour, int64_t minute) {
    // Two ints, a colon and the ending zero need at most 24 bytes, so the text isn't cut short.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return clockWords(buf);
}

// Three items read "Mon, Wed and Fri" and two "Mon and Wed", with no comma before "and".
std::string listed(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string out = items[0];
    for (std::size_t i = 1; i + 1 < items.size(); ++i) out += ", " + items[i];
    if (items.size() >= 2) out += " and " + items.back();
    return out;
}

std::string ordinalWords(int64_t n) {
    // The last two digits are checked first for 11 to 13: 12 gives "12th" though it ends in 2,
    // while 22 gives "22nd".
    const int64_t h = n % 100, l = n % 10;
    const char* s = (h >= 11 && h <= 13) ? "th" : l == 1 ? "st" : l == 2 ? "nd" : l == 3 ? "rd" : "th";
    return std::to_string(n) + s;
}

// A number stays as written, so 7 comes back as 7 and a range like 5-7 still ascends; the caller
// folds it. Names are the three-letter ones in any ASCII case, with "sun" as 0.
std::optional<int64_t> weekday(std::string_view part) {
    if (auto n = number(part)) {
        if (*n < 0 || *n > 7) return std::nullopt;
        return *n;
    }
    const std::string lower = platform::asciiLowercased(part);
    for (int64_t d = 0; d < 7; ++d) {
        std::string s(shortDays[d]);
        s[0] = platform::asciiLower(s[0]);
        if (lower == s) return d;
    }
    return std::nullopt;
}

// The days of a cron weekday field, sorted and without duplicates, or none if any part can't be
// read. "5-7" gives 0, 5, 6 and "0,7" gives just 0.
std::optional<std::vector<int64_t>> dayList(std::string_view field) {
    if (field == "*") return std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6};
    std::set<int64_t> days;
    for (const auto& piece : fieldsOf(field, commas)) {
        const auto parts = fieldsOf(piece, dashes);
        if (parts.size() == 1) {
            auto d = weekday(parts[0]);
            if (!d) return std::nullopt;
            days.insert(*d % 7);
        } else if (parts.size() == 2) {
            auto a = weekday(parts[0]), b = weekday(parts[1]);
            if (!a || !b) return std::nullopt;
            const int64_t first = *a, last = *b;
            // Checked before folding, so "5-7" holds but "fri-sun", read as 5 to 0, has no list.
            if (last < first) return std::nullopt;
            for (int64_t d = first; d <= last; ++d) days.insert(d % 7);
        } else {
            return std::nullopt;
        }
    }
    if (days.empty()) return std::nullopt;
    return std::vector<int64_t>(days.begin(), days.end());
}

// The tail of a sentence about hours: nothing for all seven days, else ", every weekday" or ",
// Mondays and Fridays". Day names keep their capital.
std::string daySuffix(const std::vector<int64_t>& days) {
    if (days == std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}) return {};
    std::string w = RoutineTrigger::dayListWords(days);
    if (w.starts_with("Every") || w == "Weekends") w[0] = platform::asciiLower(w[0]);
    return ", " + w;
}

}  // namespace

RoutineEvent RoutineEvent::fromRaw(std::string_view raw) {
    RoutineEvent e;
    for (std::size_t i = 0; i < std::size(eventNames); ++i)
        if (eventNames[i] == raw) {
            e.case_ = static_cast<Case>(i);
            return e;
        }
    // Keeps the text of an event that isn't in the table, so rawValue() can give it back
    // unchanged.
    e.unknown_ = std::string(raw);
    return e;
}

std::string RoutineEvent::rawValue() const {
    return case_ == Case::unknown ? unknown_ : std::string(eventNames[static_cast<std::size_t>(case_)]);
}

std::string RoutineEvent::words(const std::optional<std::string>& project, const std::optional<std::string>& machine) const {
    std::string suffix;
    // A project with a slash is taken for a path and cut to its last part, so "/work/app" reads "
    // in app".
    if (project) suffix = " in " + (project->find('/') != std::string::npos ? RoutineTrigger::shortProjectName(*project) : *project);
    switch (case_) {
    case Case::taskAdded: return "When a task is added" + suffix;
    case Case::runFailed: return "When a bot's reply fails" + suffix;
    case Case::computerOnline: return machine ? "When " + *machine + " comes back online" : "When a computer comes back online";
    case Case::planItemAdded: return "When a plan item is added" + suffix;
    case Case::planItemAssigned: return "When a plan item is given to a bot" + suffix;
    case Case::planItemState: return "When a plan item changes state" + suffix;
    case Case::unknown: break;
    }
    return "When " + unknown_ + " happens";
}

std::string RoutineEvent::name() const {
    switch (case_) {
    case Case::taskAdded: return "A task is added";
    case Case::runFailed: return "A bot's reply fails";
    case Case::computerOnline: return "A computer comes back online";
    case Case::planItemAdded: return "A plan item is added";
    case Case::planItemAssigned: return "A plan item is given to a bot";
    case Case::planItemState: return "A plan item changes state";
    case Case::unknown: break;
    }
    return unknown_;
}

// Built once from the name table, in its order, so unknown is not among them.
const std::vector<RoutineEvent>& RoutineEvent::allCases() {
    static const std::vector<RoutineEvent> all = [] {
        std::vector<RoutineEvent> out;
        for (auto name : eventNames) out.push_back(fromRaw(name));
        return out;
    }();
    return all;
}

// Other text gives none rather than a default, so the caller has to decide.
std::optional<RoutineStart> RoutineStart::fromRaw(std::string_view raw) {
    if (raw == "schedule") return RoutineStart(Case::schedule);
    if (raw == "event") return RoutineStart(Case::event);
    if (raw == "webhook") return RoutineStart(Case::webhook);
    return std::nullopt;
}

const std::vector<RoutineStart>& RoutineStart::allCases() {
    static const std::vector<RoutineStart> all{Case::schedule, Case::event, Case::webhook};
    return all;
}

std::string RoutineStart::rawValue() const {
    return case_ == Case::schedule ? "schedule" : case_ == Case::event ? "event" : "webhook";
}

std::string RoutineStart::words() const {
    switch (case_) {
    case Case::schedule: return "On a schedule";
    case Case::event: return "When something happens";
    case Case::webhook: break;
    }
    return "When something sends to its address";
}

// Gives a trigger of this start, keeping `from` with its settings when it is already of that sort.
// Otherwise a default is made: each day at 09:00, a task being added, or a webhook.
RoutineTrigger RoutineStart::trigger(const RoutineTrigger& from) const {
    // start() reports an unknown trigger as a schedule. Without the first test, choosing a
    // schedule would leave the unknown trigger in place.
    if (!std::holds_alternative<RoutineTrigger::Unknown>(from.value) && from.start() == *this) return from;
    switch (case_) {
    case Case::schedule: return {RoutineTrigger::Days{RoutineTrigger::everyDay, "09:00"}};
    case Case::event: return {RoutineTrigger::Event{RoutineEvent::fromRaw("task.added"), std::nullopt, std::nullopt}};
    case Case::webhook: break;
    }
    return {RoutineTrigger::Webhook{}};
}

// Days, hours and cron are all schedules, and an unknown trigger falls here too.
RoutineStart RoutineTrigger::start() const {
    if (std::holds_alternative<Event>(value)) return RoutineStart::Case::event;
    if (std::holds_alternative<Webhook>(value)) return RoutineStart::Case::webhook;
    return RoutineStart::Case::schedule;
}

// The remainder of a negative number is negative in C++, so 7 is added before the second one: -1
// gives 6, Saturday, and 7 gives Sunday.
std::string RoutineTrigger::dayName(int64_t n) { return std::string(fullDays[((n % 7) + 7) % 7]); }

// Contents that can't be used become Unknown with the kind's name instead of an error. Day
// numbers, hours and minutes are not checked for range here, so later code can't count on it.
RoutineTrigger RoutineTrigger::read(const platform::json::Obj& o) {
    const std::string kind = o.lenient<std::string>("kind", "");
    if (kind == "days") {
        auto days = o.lenient<std::vector<int64_t>>("days");
        auto at = o.lenient<std::string>("at");
        // Both the days and the time must be there and not empty.
        if (days && !days->empty() && at && !at->empty()) return {Days{std::move(*days), std::move(*at)}};
        return {Unknown{"days"}};
    }
    if (kind == "hours") {
        auto every = o.lenient<int64_t>("every");
        if (!every) return {Unknown{"hours"}};
        return {Hours{*every, o.lenient<int64_t>("minute", 0)}};
    }
    if (kind == "cron") {
        auto expr = o.lenient<std::string>("expr");
        // The blanks are trimmed just for the test; the expression is kept as it was sent.
        if (expr && !platform::trimBlanks(*expr).empty()) return {Cron{*expr}};
        return {Unknown{"cron"}};
    }
    if (kind == "webhook") return {Webhook{}};
    if (kind == "event") {
        const std::string text = o.lenient<std::string>("event", "");
        RoutineEvent e = RoutineEvent::fromRaw(text);
        // The event's name goes into the Unknown text, so that it isn't lost.
        if (e.kind() == RoutineEvent::Case::unknown) return {Unknown{"event " + text}};
        return {Event{e, o.lenient<std::string>("project"), o.lenient<std::string>("machine")}};
    }
    return {Unknown{kind}};
}

platform::json::Ordered RoutineTrigger::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    if (const auto* d = std::get_if<Days>(&value)) {
        out["kind"] = "days";
        out["days"] = d->days;
        out["at"] = d->at;
    } else if (const auto* h = std::get_if<Hours>(&value)) {
        out["kind"] = "hours";
        out["every"] = h->every;
        out["minute"] = h->minute;
    } else if (const auto* c = std::get_if<Cron>(&value)) {
        out["kind"] = "cron";
        // Rejoins the fields with single blanks, so "0  9 * * 1" is written as "0 9 * * 1".
        const auto f = cronPieces(c->expression);
        std::string joined;
        for (const auto& x : f) joined += (joined.empty() ? "" : " ") + x;
        out["expr"] = joined;
    } else if (std::holds_alternative<Webhook>(value)) {
        out["kind"] = "webhook";
    } else if (const auto* e = std::get_if<Event>(&value)) {
        out["kind"] = "event";
        out["event"] = e->event.rawValue();
        // An absent project or machine is written as null, so the key is there either way.
        out["project"] = e->project ? platform::json::Ordered(*e->project) : platform::json::Ordered(nullptr);
        out["machine"] = e->machine ? platform::json::Ordered(*e->machine) : platform::json::Ordered(nullptr);
    } else {
        // std::get throws for an alternative that no branch above handles, so a new one needs its
        // own branch.
        out["kind"] = std::get<Unknown>(value).kind;
    }
    return out;
}

// Splits at Unicode white space, unlike fieldsOf, whose blanks are ASCII. It returns as soon as it
// holds more than `most` pieces, so one too many shows that the text is too long.
std::vector<std::string> RoutineTrigger::cronPieces(std::string_view text, std::size_t most) {
    static const std::array<bool, 0x80> asciiWhite = [] {
        std::array<bool, 0x80> table{};
        for (UChar32 c = 0; c < 0x80; ++c) table[static_cast<std::size_t>(c)] = u_isUWhiteSpace(c);
        return table;
    }();
    // The bytes white space may start with: the ASCII ones and the lead bytes of the others. Every other
    // byte belongs to a piece, so the runs between are passed over whole.
    static const std::string starts = [] {
        std::string out;
        for (UChar32 c = 0; c < 0x80; ++c)
            if (asciiWhite[static_cast<std::size_t>(c)]) out += static_cast<char>(c);
        // Goes through the whole code point range, which is why the result is static and made
        // once.
        for (UChar32 c = 0x80; c <= 0x10FFFF; ++c)
            if (u_isUWhiteSpace(c)) {
                char lead[U8_MAX_LENGTH];
                int32_t n = 0;
                U8_APPEND_UNSAFE(lead, n, c);
                // Several white space characters share a lead byte, so each byte is added once.
                if (out.find(lead[0]) == std::string::npos) out += lead[0];
            }
        return out;
    }();
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // U8_NEXT works with 32-bit positions, so text past INT32_MAX bytes is not read.
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    platform::NextByteOf next(text.substr(0, static_cast<std::size_t>(length)), starts);
    // Each piece is taken whole once its end is found.
    int32_t start = -1;
    for (int32_t i = 0; i < length;) {
        // Jumps to the next byte that could start white space. The bytes passed over join the open
        // piece, or open one if none is.
        const std::size_t candidate = next.from(static_cast<std::size_t>(i));
        if (const int32_t to = candidate < static_cast<std::size_t>(length) ? static_cast<int32_t>(candidate) : length; to > i) {
            if (start < 0) start = i;
            i = to;
            continue;
        }
        // Remembered because decoding moves i past the character, while a piece must end in front
        // of it.
        const int32_t at = i;
        bool white = false;
        if (bytes[i] < 0x80) {
            white = asciiWhite[bytes[i++]];
        } else {
            UChar32 c = 0;
            // A lead byte alone doesn't settle it: U+2003 and the euro sign both start with 0xE2,
            // so the character is decoded. Malformed bytes give a negative c and count as part of
            // a piece.
            U8_NEXT(bytes, i, length, c);
            white = c >= 0 && u_isUWhiteSpace(c);
        }
        if (!white) {
            if (start < 0) start = at;
            continue;
        }
        // White space with no piece open, at the front or after other white space, adds nothing.
        if (start < 0) continue;
        out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        start = -1;
        if (out.size() > most) return out;
    }
    // The last piece has no white space after it to close it.
    if (start >= 0) out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length - start)));
    return out;
}

std::string RoutineTrigger::shortProjectName(std::string_view project) {
    const auto parts = fieldsOf(project, slashes);
    // "/work/app/" gives "app"; text that is empty or nothing but slashes comes back whole.
    return parts.empty() ? std::string(project) : parts.back();
}

// Numbers outside 0 to 6 and duplicates are dropped first, so a 7 has to be folded to 0 by the
// caller. A list with nothing left reads "Never".
std::string RoutineTrigger::dayListWords(const std::vector<int64_t>& input) {
    std::set<int64_t> kept;
    for (int64_t d : input)
        if (d >= 0 && d <= 6) kept.insert(d);
    std::vector<int64_t> days(kept.begin(), kept.end());
    if (days == std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}) return "Every day";
    if (days == std::vector<int64_t>{1, 2, 3, 4, 5}) return "Every weekday";
    if (days == std::vector<int64_t>{0, 6}) return "Weekends";
    if (days.empty()) return "Never";
    // Puts Monday first: (d + 6) % 7 turns 1 into 0 and Sunday's 0 into 6, so 0, 1, 3 reads "Mon,
    // Wed and Sun".
    std::stable_sort(days.begin(), days.end(), [](int64_t a, int64_t b) { return (a + 6) % 7 < (b + 6) % 7; });
    std::vector<std::string> names;
    // One or two days get their full names in the plural, "Mondays and Fridays"; three or more are
    // shortened.
    for (int64_t d : days) names.push_back(days.size() < 3 ? std::string(fullDays[d]) + "s" : std::string(shortDays[d]));
    return listed(names);
}

// Takes the largest unit that divides evenly: 2880 gives "Every 2 days", 120 "Every 2 hours" and
// 90 "Every 90 minutes". The minutes must be above 0, since 0 would read as days.
std::string RoutineTrigger::intervalWords(int64_t m) {
    if (m % 1440 == 0) return m == 1440 ? "Every day" : "Every " + std::to_string(m / 1440) + " days";
    if (m % 60 != 0) return m == 1 ? "Every minute" : "Every " + std::to_string(m) + " minutes";
    return m == 60 ? "Every hour" : "Every " + std::to_string(m / 60) + " hours";
}

// Tries the shapes from the narrowest to the most general and gives none when no sentence fits. A
// set day of the month or month has no words here.
std::optional<std::string> RoutineTrigger::cronWords(std::string_view expression) {
    // Stops after a sixth field, which is enough to refuse the text.
    const auto f = fieldsOf(expression, blanks, 5);
    if (f.size() != 5 || f[2] != "*" || f[3] != "*") return std::nullopt;
    const std::string &minute = f[0], &hour = f[1], &weekdayField = f[4];
    if (hour == "*" && weekdayField == "*") {
        if (minute == "*") return "Every minute";
        if (minute.starts_with("*/"))
            if (auto n = number(std::string_view(minute).substr(2)); n && *n > 0) return intervalWords(*n);
        if (auto n = number(minute); n && *n >= 0 && *n <= 59) return *n == 0 ? "Every hour" : "Every hour, at " + std::to_string(*n) + " past";
        return std::nullopt;
    }
    // Steps within hours.
    if (minute.starts_with("*/")) {
        auto n = number(std::string_view(minute).substr(2));
        // One dash with a number each side; the weekdays are read only for an hour range that holds.
        const std::size_t dash = hour.find('-');
        const bool oneDash = dash != std::string::npos && hour.find('-', dash + 1) == std::string::npos;
        auto a = oneDash ? number(std::string_view(hour).substr(0, dash)) : std::nullopt;
        auto b = oneDash ? number(std::string_view(hour).substr(dash + 1)) : std::nullopt;
        if (n && *n >= 1 && *n <= 59 && a && b && *a >= 0 && *a <= *b && *b <= 23)
            if (auto days = dayList(weekdayField))
                return intervalWords(*n) + " from " + clock(*a, 0) + " to " + clock(*b, *n * (59 / *n)) + daySuffix(*days);
    }
    // Every few hours.
    if (hour.starts_with("*/") && weekdayField == "*") {
        auto e = number(std::string_view(hour).substr(2));
        auto m = number(minute);
        // A step past 64 bits once in minutes has no words rather than a wrapped number.
        if (e && *e > 0 && *e <= INT64_MAX / 60 && m && *m >= 0 && *m <= 59)
            return intervalWords(*e * 60) + (*m != 0 ? ", at " + std::to_string(*m) + " past" : "");
    }
    // At set hours.
    auto m = number(minute);
    // Left empty by a bad minute or weekday field, which then ends in no words.
    std::optional<std::vector<int64_t>> days;
    if (m && *m >= 0 && *m <= 59) days = dayList(weekdayField);
    if (days) {
        std::vector<int64_t> hours;
        for (const auto& piece : fieldsOf(hour, commas)) {
            auto h = number(piece);
            // Single hours alone are read here, so "*" or a range such as "9-17" with a plain
            // minute has no words.
            if (!h || *h < 0 || *h > 23) return std::nullopt;
            hours.push_back(*h);
        }
        if (hours.empty()) return std::nullopt;
        // "17,9" is told in the order of the day, 9 first.
        std::sort(hours.begin(), hours.end());
        std::vector<std::string> times;
        for (int64_t h : hours) times.push_back(clock(h, *m));
        return dayListWords(*days) + " at " + listed(times);
    }
    return std::nullopt;
}

// Has a sentence for each kind; a cron expression without words of its own is shown as text.
std::string RoutineTrigger::words(const ProjectNamer& projectName) const {
    if (const auto* d = std::get_if<Days>(&value)) return dayListWords(d->days) + " at " + clockWords(d->at);
    if (const auto* h = std::get_if<Hours>(&value))
        return (h->every == 1 ? std::string("Every hour") : "Every " + std::to_string(h->every) + " hours") +
               (h->minute != 0 ? ", at " + std::to_string(h->minute) + " past" : "");
    if (const auto* c = std::get_if<Cron>(&value)) {
        if (auto w = cronWords(c->expression)) return *w;
        return "At custom times " + c->expression;
    }
    if (const auto* e = std::get_if<Event>(&value)) {
        std::optional<std::string> project;
        // Without a namer the raw project goes on, and RoutineEvent::words shortens it if it holds
        // a slash.
        if (e->project) project = projectName ? projectName(*e->project) : *e->project;
        return e->event.words(project, e->machine);
    }
    if (std::holds_alternative<Webhook>(value)) return "When something sends to its address";
    return "On a trigger this app doesn't know yet";
}

// Tries a monthly day and a yearly date before the general words, so day 22 reads "Monthly on the
// 22nd at" and the time.
std::string RoutineTrigger::plainWords(const ProjectNamer& projectName) const {
    if (auto m = monthlyDay()) return "Monthly on the " + ordinalWords(m->day) + " at " + clockWords(m->at);
    // The month must be 1 to 12, as it indexes the table of names directly.
    if (auto o = onceDate())
        return "Every year on " + std::string(months[o->month - 1]) + " " + std::to_string(o->day) + " at " + clockWords(o->at);
    return words(projectName);
}

}  // namespace velto::kit
