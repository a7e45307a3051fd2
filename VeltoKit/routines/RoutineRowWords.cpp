/*
 * Turns a list entry, which holds either a Routine or a Hermes job, into the short words, symbol
 * names and hour marks of its row. The small helpers find out which kind it is, and the entry's
 * pace then picks the wording. cadenceWords and daysWords pass to each other the entries they
 * don't word themselves. Repeating entries are described by the counts of the current day when
 * there are any, else by their last run. The functions at the end split a clock time into digits
 * and an AM or PM mark as the locale writes them, and none of the functions keeps state between
 * calls.
 */
#include "VeltoKit/routines/RoutineRowWords.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/utf8.h>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/SkeletonDate.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/foundation/ShortTime.h"
#include "VeltoKit/routines/RoutinePace.h"

namespace velto::kit {

using platform::Date;

namespace {

// Null when the entry holds a Hermes job. whenSymbol and whatSymbol use the result unchecked once
// jobOf has come back null, which relies on the item holding just these two kinds.
const Routine* routineOf(const RoutineEntry& e) { return std::get_if<Routine>(&e.item); }
const HermesCronJob* jobOf(const RoutineEntry& e) { return std::get_if<HermesCronJob>(&e.item); }

// The kind held picks the overload of RoutinePace::of, so another kind in the item won't compile
// until it has one.
RoutinePace paceOf(const RoutineEntry& e) {
    return std::visit([](const auto& record) { return RoutinePace::of(record); }, e.item);
}

bool checksFirstOf(const RoutineEntry& e) {
    return std::visit([](const auto& record) { return checksFirst(record); }, e.item);
}

// A Hermes job is never a service.
bool isService(const RoutineEntry& e) {
    const Routine* r = routineOf(e);
    return r && r->service;
}

// Matches the whole text in this exact spelling; other day lists pass through unchanged.
std::string shortenedDays(std::string words) {
    if (words == "Every day") return "daily";
    if (words == "Every weekday") return "weekdays";
    if (words == "Weekends") return "weekends";
    return words;
}

// Kept in one place because repeatingWords shows this word and repeatingDetail compares with it to
// avoid saying the same thing twice.
std::string shortLastWords(const RoutineEntry::LastRun& run) { return run.outcomeWord(); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// "Every weekday at 9:00" becomes "Weekdays 9:00". The prefixes have to match the schedule words
// letter for letter, and text without one comes back whole.
std::string shortWhen(std::string_view words) {
    const std::pair<std::string_view, std::string_view> prefixes[] = {
        {"Every day at ", "Daily "}, {"Every weekday at ", "Weekdays "}, {"Weekends at ", "Weekends "}};
    for (auto [prefix, replacement] : prefixes)
        if (words.starts_with(prefix)) return std::string(replacement) + std::string(words.substr(prefix.size()));
    return std::string(words);
}

// Events and webhooks have no clock time and get words of their own; everything else, Hermes jobs
// included, uses the schedule words in short form.
std::string rowWhen(const RoutineEntry& e) {
    if (const Routine* r = routineOf(e)) {
        if (const auto* ev = std::get_if<RoutineTrigger::Event>(&r->trigger.value)) {
            // Only the first character is lowered; the event's own words stay as they are.
            std::string name = ev->event.name();
            if (!name.empty()) {
                // Broken bytes are replaced before the cut, so that the step below finds a whole
                // first character.
                name = platform::utf8WithReplacement(name);
                std::size_t end = 0;
                // Moves end past the first code point, 1 byte for "N" and 2 for "É", so the cut
                // never falls inside a character. "New mail" then reads "When new mail".
                U8_FWD_1(name.data(), end, name.size());
                name = platform::lowercased(std::string_view(name).substr(0, end)) + name.substr(end);
            }
            return "When " + name;
        }
        if (std::holds_alternative<RoutineTrigger::Webhook>(r->trigger.value)) return "When called";
    }
    return shortWhen(e.scheduleWords);
}

std::string rowWords(const RoutineEntry& e) { return rowWhen(e) + " \u00b7 " + e.botName; }

// Goes from the surest source to the loosest: a single run, the trigger's own day list, the
// cadence, and last the schedule words.
std::string daysWords(const RoutineEntry& e) {
    if (const HermesCronJob* j = jobOf(e); j && j->schedule.kind == HermesCronSchedule::Kind::once) return "once";
    if (const Routine* r = routineOf(e))
        if (const auto* d = std::get_if<RoutineTrigger::Days>(&r->trigger.value)) return shortenedDays(RoutineTrigger::dayListWords(d->days));
    // Can't go round in circles, since cadenceWords calls back here only for entries that aren't
    // repeating.
    if (paceOf(e).kind() == RoutinePace::Kind::repeating) return cadenceWords(e);
    // Keeps what stands before the first " at ", so "Every day at 9:00" gives "daily". Words
    // without it are shown as rowWhen has them.
    const auto at = e.scheduleWords.find(" at ");
    if (at != std::string::npos) return shortenedDays(e.scheduleWords.substr(0, at));
    return rowWhen(e);
}

std::string cadenceWords(const RoutineEntry& e) {
    // Comes before the pace test, because a service isn't of the repeating kind and would
    // otherwise get day words.
    if (isService(e)) return "keeps running";
    const RoutinePace pace = paceOf(e);
    if (pace.kind() != RoutinePace::Kind::repeating) return daysWords(e);
    // Whole hours are named as hours and the rest stays in minutes: 60 gives "every hour", 120
    // "every 2 hours" and 90 "every 90 min".
    const auto m = pace.minutes();
    std::string words = m == 60 ? "every hour" : (m > 60 && m % 60 == 0) ? "every " + std::to_string(m / 60) + " hours"
                                                                          : "every " + std::to_string(m) + " min";
    if (checksFirstOf(e)) words += " \u00b7 check first";
    return words;
}

// The bot's name always comes first. An on demand entry adds what starts it and one with set times
// adds its days.
std::string rowLine(const RoutineEntry& e, bool showsComputer) {
    std::vector<std::string> parts{e.botName};
    switch (paceOf(e).kind()) {
    case RoutinePace::Kind::onDemand: parts.push_back(rowWhen(e)); break;
    case RoutinePace::Kind::setTimes: parts.push_back(daysWords(e)); break;
    case RoutinePace::Kind::repeating:
    case RoutinePace::Kind::keepsRunning:
        // Repeating entries and services leave their cadence out of this line and add only that a
        // script checks first.
        if (checksFirstOf(e)) parts.push_back("check first");
        break;
    }
    // An unknown computer is left out, so that no separator is left hanging at the end.
    if (showsComputer && !e.computer.empty()) parts.push_back(e.computer);
    std::string out;
    for (const auto& p : parts) out += (out.empty() && &p == &parts.front() ? "" : " \u00b7 ") + p;
    return out;
}

std::string oftenWords(const RoutineEntry& e) {
    std::string words = cadenceWords(e);
    // Has to stay the same, byte for byte, as what cadenceWords appends, or the words stay in.
    // "every 30 min · check first" becomes "Every 30 min".
    const std::string suffix = " \u00b7 check first";
    for (auto at = words.find(suffix); at != std::string::npos; at = words.find(suffix)) words.erase(at, suffix.size());
    return upperFirst(words);
}

// Goes by the kind of schedule and not by the pace, so a cron expression that runs every 5 minutes
// still shows the clock.
std::string whenSymbol(const RoutineEntry& e) {
    if (const HermesCronJob* j = jobOf(e)) {
        switch (j->schedule.kind) {
        case HermesCronSchedule::Kind::cron: return "clock";
        case HermesCronSchedule::Kind::interval: return "repeat";
        case HermesCronSchedule::Kind::once: return "calendar";
        case HermesCronSchedule::Kind::unknown: break;
        }
        return "questionmark";
    }
    const auto& t = routineOf(e)->trigger.value;
    if (std::holds_alternative<RoutineTrigger::Days>(t) || std::holds_alternative<RoutineTrigger::Cron>(t)) return "clock";
    if (std::holds_alternative<RoutineTrigger::Hours>(t)) return "repeat";
    if (std::holds_alternative<RoutineTrigger::Event>(t)) return "bolt";
    if (std::holds_alternative<RoutineTrigger::Webhook>(t)) return "link";
    return "questionmark";
}

// Without a script the entry shows the text bubble, even when it is marked to run without a bot.
// With one, the mark decides between a script that runs alone and a check before the bot.
std::string whatSymbol(const RoutineEntry& e) {
    std::string script;
    bool alone = false;
    if (const HermesCronJob* j = jobOf(e)) {
        script = std::string(platform::trimBlanks(j->script.value_or("")));
        alone = j->noAgent;
    } else {
        script = routineOf(e)->check.value_or("");
        alone = routineOf(e)->scriptOnly;
    }
    if (script.empty()) return "text.bubble";
    return alone ? "terminal" : "checklist";
}

// None for a routine. needsLook takes the mere presence of a reason as the sign that Hermes paused
// the job.
std::optional<std::string> hermesPausedWhy(const RoutineEntry& e) {
    if (const HermesCronJob* j = jobOf(e)) return j->pausedByHermes();
    return std::nullopt;
}

bool needsLook(const RoutineEntry& e) {
    // Tested before the on switch, so a job that Hermes paused or that is in error asks for a look
    // even while it is off.
    if (const HermesCronJob* j = jobOf(e)) {
        if (j->pausedByHermes()) return true;
        if (j->state == "error") return true;
    }
    // From here on being off settles it: a failed or lost last run matters only while the entry is
    // on.
    if (!e.isOn) return false;
    return e.lastRun && (e.lastRun->status == StatusWord::failed || e.lastRun->status == StatusWord::gone);
}

std::string repeatingWords(const RoutineEntry& e, const std::optional<RoutineToday>& today, Date now,
                           const icu::Calendar& calendar) {
    // Counts from another day are passed over and the last run is used instead.
    if (today && isToday(*today, now, calendar)) {
        const std::int64_t ran = ranCount(*today), quiet = quietCount(*today), failed = failedCount(*today);
        const std::int64_t total = ran + quiet + failed;
        const std::string failedPart = failed > 0 ? " \u00b7 " + std::to_string(failed) + " failed" : "";
        if (isService(e)) {
            // For a service the same counts are worded as stops, and none at all gets its own
            // words in place of a zero.
            if (total < 1) return "no stops today";
            return (total == 1 ? std::string("1 stop today") : std::to_string(total) + " stops today") + failedPart;
        }
        // A quiet check ran without waking the bot, while a failed one counts as having woken it.
        // With 3 ran, 20 quiet and 1 failed this reads 24 checks and woke 4×, and the failures
        // aren't listed separately.
        if (checksFirstOf(e))
            return std::to_string(total) + (total == 1 ? " check" : " checks") + " \u00b7 woke " + e.botName + " " +
                   std::to_string(ran + failed) + "\u00d7";
        return std::to_string(total) + (total == 1 ? " run" : " runs") + failedPart;
    }
    // Needs both the time and the outcome; with only one of them the entry reads as not run yet.
    if (e.lastRunAt && e.lastRun) return "Last: " + shortLastWords(*e.lastRun) + " \u00b7 " + timeWords(*e.lastRunAt);
    return "Hasn't run yet";
}

// The longer words that go with repeatingWords. There are none while that shows today's counts, or
// when the run has nothing to add to its short word.
std::optional<std::string> repeatingDetail(const RoutineEntry& e, const std::optional<RoutineToday>& today, Date now,
                                           const icu::Calendar& calendar) {
    if (today && isToday(*today, now, calendar)) return std::nullopt;
    if (!e.lastRun || e.lastRun->words == shortLastWords(*e.lastRun)) return std::nullopt;
    return e.lastRun->words;
}

// Off wins over everything else. A service has no next run to wait for, so its computer stands in
// that place, and an unknown next run gives an empty text.
std::string repeatingNext(const RoutineEntry& e) {
    if (!e.isOn) return "Off";
    if (isService(e)) return e.computer;
    if (!e.nextRunAt) return "";
    return "next " + timeWords(*e.nextRunAt);
}

// There is no clock here to check the counts against, so they must already be those of the current
// day. Zeros are written out, as in "3 ran, 0 found nothing, 1 failed".
std::string barWords(const std::optional<RoutineToday>& today) {
    if (!today) return "";
    return "Today: " + std::to_string(ranCount(*today)) + " ran, " + std::to_string(quietCount(*today)) +
           " found nothing, " + std::to_string(failedCount(*today)) + " failed";
}

// None means there is no strip of hours to show at all, as for a service or before any counts are
// known.
std::optional<std::vector<HourMark>> hourMarks(const RoutineEntry& e, const std::optional<RoutineToday>& today, Date now,
                                               const icu::Calendar& calendar) {
    if (isService(e) || !today) return std::nullopt;
    return marks(*today, now, calendar);
}

std::optional<std::pair<std::string, StatusWord>> dayWords(const RoutineSlot& slot, Date picked, Date now,
                                                           const icu::Calendar& calendar) {
    // Results are worded only while the picked day is the current one; other days get none.
    if (!platform::sameCalendarDay(calendar, picked, now)) return std::nullopt;
    using R = RoutineSlot::Result;
    const auto& v = slot.result.value;
    if (std::holds_alternative<R::Done>(v)) return std::pair{std::string("Done"), StatusWord::online};
    if (std::holds_alternative<R::Failed>(v)) return std::pair{slot.result.words(slot.at, now), StatusWord::failed};
    if (std::holds_alternative<R::Skipped>(v)) return std::pair{slot.result.words(slot.at, now), StatusWord::gone};
    // The three tests above leave only Plain, and std::get would throw on any other alternative.
    // One added to the result needs its own test before this line.
    switch (std::get<R::Plain>(v)) {
    case R::Plain::later:
        // Counts from now to the slot's time, so the words age and have to be asked for again as
        // time passes.
        return std::pair{"In " + R::duration(slot.at.sinceReference - now.sinceReference, true), StatusWord::resting};
    case R::Plain::running: return std::pair{slot.result.words(slot.at, now), StatusWord::working};
    case R::Plain::notSeen:
    case R::Plain::noRun: return std::pair{slot.result.words(slot.at, now), StatusWord::unknown};
    // A slot that is switched off has no words and no status.
    case R::Plain::off: break;
    }
    return std::nullopt;
}

std::string timeWords(Date at) { return shortTime(at); }

// Gives the digits alone, "2:05" for 14:05 in a 12-hour locale, and halfWords gives the mark that
// belongs to them. When ICU fails the time is written in ISO form.
std::string clockWords(Date at, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // In an ICU skeleton "j" stands for the hour as the locale prefers it, so one request serves
    // both 12-hour and 24-hour locales.
    icu::UnicodeString pattern = platform::skeletonPattern(locale, "jmm", status);
    if (U_FAILURE(status)) return platform::iso8601::writeSeconds(at);
    // Drop the AM/PM field and the spaces next to it ("h:mm a" -> "h:mm", "a h:mm" -> "h:mm").
    icu::UnicodeString kept;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const UChar c = pattern.charAt(i);
        // Letters between quotes are literal text, so an "a" there stays. A doubled quote flips
        // the flag twice and changes nothing, and the quotes themselves are kept for the formatter
        // to read.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u'a') continue;
        kept.append(c);
    }
    // Locales also put a narrow no-break space (U+202F) or a no-break space (U+00A0) beside the
    // mark. Only the two ends are trimmed, so spaces inside the pattern stay.
    auto isSpace = [](UChar c) { return c == u' ' || c == 0x202F || c == 0x00A0; };
    icu::UnicodeString trimmed;
    for (int32_t i = 0; i < kept.length(); ++i) trimmed.append(kept.charAt(i));
    int32_t start = 0, end = trimmed.length();
    while (start < end && isSpace(trimmed.charAt(start))) ++start;
    while (end > start && isSpace(trimmed.charAt(end - 1))) --end;
    icu::UnicodeString core(trimmed, start, end - start);
    icu::SimpleDateFormat format(core, locale, status);
    if (U_FAILURE(status)) return platform::iso8601::writeSeconds(at);
    // The time is written in the device's zone. setTimeZone takes a copy, so the zone made here is
    // freed on return.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    format.setTimeZone(*zone);
    icu::UnicodeString words;
    // ICU counts its dates in milliseconds since 1970.
    format.format(at.unixSeconds() * 1000.0, words);
    return utf8(words);
}

// Looks for the AM/PM field in the locale's own hour pattern: "h a" has one and "HH" doesn't. A
// failure reads as 24-hour, and halfWords then gives no mark.
bool uses12Hours(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = platform::skeletonPattern(locale, "j", status);
    if (U_FAILURE(status) || pattern.isEmpty()) return false;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const UChar c = pattern.charAt(i);
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u'a') return true;
    }
    return false;
}

std::optional<std::string> halfWords(Date at, const icu::Locale& locale, const icu::Calendar& calendar) {
    if (!uses12Hours(locale)) return std::nullopt;
    // Setting the time changes a calendar, so a copy is used and the caller's stays as it was. The
    // hour is read in this calendar's zone, which has to be the device's zone for the mark to fit
    // the digits from clockWords.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(at.unixSeconds() * 1000.0, status);
    const int hour = cal->get(UCAL_HOUR_OF_DAY, status);
    icu::DateFormatSymbols symbols(locale, status);
    // ICU calls do nothing once the status holds a failure, so one check covers the three calls
    // above.
    if (U_FAILURE(status)) return std::nullopt;
    int32_t count = 0;
    const icu::UnicodeString* marks = symbols.getAmPmStrings(count);
    if (count < 2) return std::nullopt;
    // The first string is AM and the second PM: hour 0 takes the first and hour 12 the second. The
    // strings belong to symbols, so the words are copied out before it goes.
    return utf8(marks[hour > 11 ? 1 : 0]);
}

}  // namespace velto::kit
