/*
 * Turns the hub's checks into the words, counts and tiles shown for a computer. The functions on a
 * single check decide its word, whether it counts as not working and whether its state is only the
 * last one reported. The functions on a whole status pick one machine's checks and build on those
 * answers, so lists, counts and tiles share one meaning of not working.
 */
#include "VeltoKit/computers/CheckWords.h"

#include <algorithm>

#include "VeltoKit/devices/DeviceFacts.h"
#include "VeltoKit/devices/RowGroup.h"
#include "VeltoKit/computers/DeviceGroups.h"
#include "VeltoKit/foundation/TimeShown.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

using status::Check;
using status::HubState;
using status::Presence;

namespace {

bool isGone(const Check& check) { return check.presence == Presence::gone; }

}  // namespace

// Down alone isn't enough: a check with found set, or one that is gone, is left out of the problem
// lists and counts.
bool isNotWorking(const Check& check) { return !check.found && check.state == HubState::down && !isGone(check); }

// The order settles overlaps: a check both off and gone reads "Off", and one gone and down reads
// "Gone". "New" shows only when no other word applies.
std::optional<RowWord> rowWord(const Check& check) {
    if (check.state == HubState::off) return RowWord{StatusWord::off, "Off"};
    if (isGone(check)) return RowWord{StatusWord::gone, "Gone"};
    if (check.state == HubState::down && !check.found) return RowWord{StatusWord::offline, "Couldn't check"};
    if (auto label = check.statusLabel()) return RowWord{status::status(check), *label};
    if (check.presence == Presence::new_) return RowWord{StatusWord::new_, "New"};
    return std::nullopt;
}

const std::vector<std::string>& tileOrder() {
    static const std::vector<std::string> order{"login", "background", "service", "mcp",
                                                "port",  "tool",       "command", "config"};
    return order;
}

std::optional<std::string> tileNote(std::string_view kind) {
    return DeviceGroups::info(DeviceGroups::id(kind, false)).about;
}

// A check that doesn't say where it comes from counts as the user's own, and noSwitchWhy likewise
// gives no reason for it.
bool isYours(const Check& check) { return !check.from || *check.from == status::JobFrom::you; }

// True when a state should be shown as old news. Gone, off, resting and unknown checks never are.
bool isLastReported(const Check& check, bool deviceOnline, platform::Date now) {
    if (isGone(check)) return false;
    if (check.state == HubState::off || check.state == HubState::resting || check.state == HubState::unknown)
        return false;
    // A live check is judged by its own check time alone, whether or not the device is online.
    if (check.source == "live") return !check.checkedAt || !isFresh(*check.checkedAt, now);
    // Any other check is old news as soon as its device is offline, however recent its time.
    if (!deviceOnline) return true;
    // The time last seen stands in for a missing check time; with neither, the state can't be
    // called fresh.
    const auto& at = check.checkedAt ? check.checkedAt : check.lastSeen;
    return !at || !isFresh(*at, now);
}

// Only for gone checks. The time last seen is preferred to the time last checked, and with neither
// the line carries no time.
std::optional<std::string> deviceDetectionLine(const Check& check, platform::Date now) {
    if (!isGone(check)) return std::nullopt;
    if (check.lastSeen) return "No longer detected · Last seen " + TimeShown::words(*check.lastSeen, now);
    if (check.checkedAt) return "No longer detected · Last checked " + TimeShown::words(*check.checkedAt, now);
    return "No longer detected";
}

std::optional<NoSwitchWhy> noSwitchWhy(const Check& check) {
    if (!check.from) return std::nullopt;
    switch (*check.from) {
    case status::JobFrom::you: return std::nullopt;
    case status::JobFrom::app:
        return NoSwitchWhy{"Run by its app", "An app you installed runs this from inside itself, so it's switched on "
                                             "and off in that app."};
    case status::JobFrom::system:
        return NoSwitchWhy{"Needs an admin", "This runs for the whole Mac, as the system. Switching it needs an "
                                             "administrator, and this Mac doesn't let Velto be one."};
    case status::JobFrom::macos:
        return NoSwitchWhy{"Part of macOS", "macOS runs this itself, so it isn't switched from here."};
    }
    return std::nullopt;
}

std::string problemLine(const Check& check, platform::Date now) {
    if (!check.since) return check.name + " isn't working.";
    return check.name + " isn't working. Its check failed " + TimeShown::words(*check.since, now) + ".";
}

std::optional<StatusWord> statusWord(Presence presence) {
    switch (presence) {
    case Presence::new_: return StatusWord::new_;
    case Presence::gone: return StatusWord::gone;
    case Presence::here: return std::nullopt;
    }
    return std::nullopt;
}

// One ok check is enough to set proved, while every failing one is counted.
ThingCount::ThingCount(const std::vector<Check>& checks) : total(static_cast<std::int64_t>(checks.size())) {
    for (const auto& check : checks) {
        if (isNotWorking(check)) ++notWorking;
        if (check.state == HubState::ok) proved = true;
    }
}

// A failure outweighs any number of ok checks. With neither, as for an empty list, the answer is
// unknown rather than online.
StatusWord ThingCount::status() const {
    if (notWorking > 0) return StatusWord::offline;
    return proved ? StatusWord::online : StatusWord::unknown;
}

std::optional<std::string> ThingCount::words() const {
    if (notWorking < 1) return std::nullopt;
    return std::to_string(notWorking) + " not working";
}

// Five checks with one failing give "5 · 1 not working"; with none failing, just "5".
std::string ThingCount::line() const {
    if (notWorking < 1) return std::to_string(total);
    return std::to_string(total) + " · " + std::to_string(notWorking) + " not working";
}

std::vector<Check> things(const status::Status& status, std::string_view machine) {
    std::vector<Check> out;
    for (const auto& check : status.checks)
        if (check.machine == machine) out.push_back(check);
    return out;
}

// Oldest failure first, so the longest-standing problem leads.
std::vector<Check> notWorking(const status::Status& status, std::string_view machine) {
    std::vector<Check> out;
    // The checks are copies made by things, so moving them out leaves the status untouched.
    for (auto& check : things(status, machine))
        if (isNotWorking(check)) out.push_back(std::move(check));
    std::stable_sort(out.begin(), out.end(), [](const Check& a, const Check& b) {
        // Checks without a start time go last and keep their order: 10:00, none, 09:00 becomes
        // 09:00, 10:00, none.
        if (!a.since || !b.since) return a.since.has_value() && !b.since.has_value();
        return *a.since < *b.since;
    });
    return out;
}

std::vector<KindTile> kinds(const status::Status& status, std::string_view machine) {
    // Stays true for a machine that isn't listed, so its tiles get the Mac titles.
    bool onMac = true;
    for (const auto& m : status.machines)
        if (m.id == machine) {
            onMac = isMac(m);
            break;
        }
    std::vector<KindTile> out;
    // Each group's count is made from its own rows, so a failure marks only the tile it belongs
    // to.
    for (auto& group : bucket(things(status, machine), [](const Check& c) { return tile(c); }, tileOrder()))
        out.push_back(KindTile{group.id, DeviceGroups::title(group.id, onMac), ThingCount(group.rows)});
    return out;
}

}  // namespace velto::kit
