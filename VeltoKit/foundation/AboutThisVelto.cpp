/*
 * Reads the hub's report about its own install and turns it into the rows of an About view.
 * Reading keeps what it can: a missing or unreadable part becomes an empty value instead of
 * failing the whole report. `rows` then puts each gap into words, and passes each stored time
 * through `time`, which gives nothing when it can't be read. Times stay as text until then, so the
 * calendar and the current time are needed only for showing.
 */
#include "VeltoKit/foundation/AboutThisVelto.h"

#include <cstdio>
#include <memory>

#include <unicode/calendar.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;

namespace {
// A value of another type counts as missing, so one bad field doesn't lose its neighbours.
std::optional<std::string> text(const Obj& o, std::string_view key) {
    auto v = o.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return std::string(v->stringView());
}
}  // namespace

AboutThisVelto::Hub AboutThisVelto::Hub::read(const Obj& o) { return Hub{text(o, "version"), text(o, "build")}; }

AboutThisVelto::Install AboutThisVelto::Install::read(const Obj& o) {
    return Install{text(o, "release"), text(o, "madeAt"), text(o, "updatedAt"), text(o, "updatedFrom")};
}

AboutThisVelto::Computer AboutThisVelto::Computer::read(const Obj& o) {
    // Three outcomes matter here: true, false and unknown. `rows` leaves the unknown ones out of
    // both counts.
    auto matches = o.find("matchesHub");
    return Computer{text(o, "machine").value_or(""),
                    matches && matches->isBool() ? std::optional<bool>(matches->boolean()) : std::nullopt};
}

AboutThisVelto::Backup AboutThisVelto::Backup::read(const Obj& o) {
    // Both keys are required, because a time without its result would say nothing useful; the
    // lenient read in `AboutThisVelto::read` then leaves the whole backup out.
    return Backup{o.required<std::string>("at"), o.required<bool>("ok")};
}

AboutThisVelto::InstallCheck AboutThisVelto::InstallCheck::read(const Obj& o) {
    return InstallCheck{o.required<std::string>("at"), o.required<int64_t>("problems")};
}

AboutThisVelto AboutThisVelto::read(const Obj& o) {
    AboutThisVelto a;
    a.hub = o.lenient<Hub>("hub").value_or(Hub{});
    a.install = o.lenient<Install>("install").value_or(Install{});
    a.computers = o.lenientList<Computer>("computers");
    a.lastBackup = o.lenient<Backup>("lastBackup");
    a.lastInstallCheck = o.lenient<InstallCheck>("lastInstallCheck");
    return a;
}

namespace AboutWords {

const std::vector<std::string>& words() {
    static const std::vector<std::string> all{"About Velto", "Version", "Last updated", "Last install check",
                                              "Last backup", "Computers", "Not checked"};
    return all;
}

std::optional<std::string> time(const std::optional<std::string>& text, Date now, const icu::Calendar& calendar) {
    // The fractional form is tried first, then the plain one; text that fits neither gives no
    // time.
    if (!text || text->empty()) return std::nullopt;
    auto when = platform::iso8601::withFraction(*text);
    if (!when) when = platform::iso8601::withoutFraction(*text);
    if (!when) return std::nullopt;

    // setTime changes a calendar, so the work is done on a copy that keeps the caller's time zone.
    std::unique_ptr<icu::Calendar> cal(calendar.clone());
    if (!cal) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds, hence the factor of 1000. The year of `now` is taken first
    // because the same copy is then set to the time being shown.
    cal->setTime(now.unixSeconds() * 1000.0, status);
    const int nowYear = cal->get(UCAL_EXTENDED_YEAR, status);
    cal->setTime(when->unixSeconds() * 1000.0, status);
    const int year = cal->get(UCAL_EXTENDED_YEAR, status);
    // ICU months start at 0, so 1 is added: March comes as 2 and becomes 3, and months[2] is
    // "Mar".
    const int month = cal->get(UCAL_MONTH, status) + 1;
    const int day = cal->get(UCAL_DATE, status);
    const int hour = cal->get(UCAL_HOUR_OF_DAY, status);
    const int minute = cal->get(UCAL_MINUTE, status);
    // One check is enough for all the calls above, since ICU functions do nothing once the status
    // holds a failure.
    if (U_FAILURE(status)) return std::nullopt;

    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A thirteenth month (some calendars have one) has no name here; show its number.
    std::string out = month >= 1 && month <= 12 ? months[month - 1] : std::to_string(month);
    out += " " + std::to_string(day);
    if (year != nowYear) out += ", " + std::to_string(year);
    char clock[32];
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 14 gives 2 PM.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    std::snprintf(clock, sizeof clock, ", %d:%02d %s", hour12, minute, hour < 12 ? "AM" : "PM");
    return out + clock;
}

// Without a report there are no rows at all. With one, the first four rows are present in this
// order even when their values are unknown.
std::vector<Row> rows(const std::optional<AboutThisVelto>& about, Date now, const icu::Calendar& calendar) {
    std::vector<Row> out;
    if (!about) return out;
    const auto& a = *about;

    Row version{"version", "Version", notChecked, std::nullopt};
    // The release is preferred and the hub's version becomes its note; without a release the hub's
    // version is the value and there is no note.
    if (a.install.release) {
        version.value = *a.install.release;
        if (a.hub.version) version.note = "Build " + *a.hub.version;
    } else if (a.hub.version) {
        version.value = *a.hub.version;
    }
    out.push_back(std::move(version));

    Row updated{"updated", "Last updated", notUpdated, std::nullopt};
    // The note depends on a readable time, so "From" never stands beside "Not updated yet".
    if (auto t = time(a.install.updatedAt, now, calendar)) {
        updated.value = *t;
        if (a.install.updatedFrom) updated.note = "From " + *a.install.updatedFrom;
    }
    out.push_back(std::move(updated));

    Row check{"check", "Last install check", notChecked, std::nullopt};
    if (a.lastInstallCheck) {
        // An unreadable time leaves the row at "Not checked" and drops the result with it.
        if (auto t = time(a.lastInstallCheck->at, now, calendar)) {
            check.value = *t;
            const int64_t n = a.lastInstallCheck->problems;
            check.note = n == 0 ? "No problems found" : n == 1 ? "1 problem found" : std::to_string(n) + " problems found";
        }
    }
    out.push_back(std::move(check));

    Row backup{"backup", "Last backup", notChecked, std::nullopt};
    if (a.lastBackup) {
        if (auto t = time(a.lastBackup->at, now, calendar)) {
            backup.value = *t;
            backup.note = a.lastBackup->ok ? "It worked" : "It didn't work";
        }
    }
    out.push_back(std::move(backup));

    int64_t matching = 0, other = 0;
    for (const auto& c : a.computers) {
        if (!c.matchesHub) continue;
        (*c.matchesHub ? matching : other) += 1;
    }
    // Two matching, one differing and one unknown computer give "2 on this version" with the note
    // "1 on another version". With only unknown ones the row is left out.
    if (matching + other > 0) {
        Row computers{"computers", "Computers", std::to_string(matching) + " on this version", std::nullopt};
        if (other > 0) computers.note = std::to_string(other) + " on another version";
        out.push_back(std::move(computers));
    }
    return out;
}

}  // namespace AboutWords

}  // namespace velto::kit
