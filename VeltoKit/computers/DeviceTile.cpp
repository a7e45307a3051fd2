/*
 * Sums up computers, one by one and all together. tile() turns a machine's state into a status
 * word, a count and a light, and trusts an "ok" state only when a recent reading or report, found
 * through heardAt(), backs it. devicesWords() runs tile() over the hub's machines and folds the
 * results into one line.
 */
#include "VeltoKit/computers/DeviceTile.h"

#include "VeltoKit/devices/DeviceFacts.h"
#include "VeltoKit/computers/CheckWords.h"

namespace velto::kit {

using status::Check;
using status::HubState;
using status::Machine;

bool DeviceTile::isRecent(const std::optional<platform::Date>& at, platform::Date now) {
    return at && isFresh(*at, now);
}

std::string DeviceTile::line() const {
    if (status == StatusWord::online && notWorking >= 1) return std::to_string(notWorking) + " not working";
    return std::string(word(status));
}

bool isPaired(const Machine& machine) { return machine.role == pairedRole; }

std::optional<platform::Date> heardAt(const Machine& machine, const std::vector<Check>& checks) {
    std::optional<platform::Date> latest;
    auto take = [&](const std::optional<platform::Date>& at) {
        // Absent times are skipped, so one known time is enough for a result.
        if (at && (!latest || *at > *latest)) latest = at;
    };
    take(machine.lastReport);
    if (machine.contact) take(machine.contact->at);
    if (machine.list) take(machine.list->at);
    for (const auto& check : checks) take(check.checkedAt);
    return latest;
}

DeviceTile tile(const Machine& machine, const std::vector<Check>& things, const std::optional<platform::Date>& readingAt,
                platform::Date now) {
    // States other than ok return at once with a count of 0, which keeps notWorking at 0 unless
    // the tile is online.
    switch (machine.state) {
    case HubState::down: return {StatusWord::offline, 0, ItemLight::broken};
    case HubState::off: return {StatusWord::off, 0, ItemLight::off};
    case HubState::resting: return {StatusWord::resting, 0, ItemLight::off};
    case HubState::unknown: return {StatusWord::unknown, 0, ItemLight::off};
    case HubState::ok: break;
    }
    // The caller's reading time is used even when the machine's own is newer; the latter only
    // fills in when the caller has none.
    std::optional<platform::Date> reading = readingAt;
    if (!reading && machine.device) reading = machine.device->at;
    // One fresh time is enough, either the reading's or the latest of heardAt(). When both are too
    // old, an ok state is shown as unknown.
    if (!DeviceTile::isRecent(reading, now) && !DeviceTile::isRecent(heardAt(machine, things), now))
        return {StatusWord::unknown, 0, ItemLight::off};
    std::int64_t count = 0;
    // Things that isLastReported() picks out are not counted, so the light can be on while one of
    // them is failing.
    for (const auto& thing : things)
        if (isNotWorking(thing) && !isLastReported(thing, true, now)) ++count;
    return {StatusWord::online, count, count == 0 ? ItemLight::on : ItemLight::broken};
}

DevicesWords devicesWords(const status::Status& status, platform::Date now) {
    if (status.machines.empty()) return {"none added yet", false};
    std::int64_t notWorking = 0, offline = 0, unknown = 0, online = 0;
    for (const auto& machine : status.machines) {
        const DeviceTile t = tile(machine, things(status, machine.id), std::nullopt, now);
        notWorking += t.notWorking;
        if (t.status == StatusWord::offline) ++offline;
        if (t.status == StatusWord::unknown) ++unknown;
        if (t.status == StatusWord::online) ++online;
    }
    std::string words;
    // Trouble comes first and its two parts are joined: two failing things and one offline
    // computer give "2 things not working · 1 not answering". With any trouble, unchecked
    // computers go unmentioned.
    if (notWorking == 1) words = "1 thing not working";
    if (notWorking > 1) words = std::to_string(notWorking) + " things not working";
    if (offline > 0) {
        if (!words.empty()) words += " \u00B7 ";
        words += offline == 1 ? std::string("1 not answering") : std::to_string(offline) + " not answering";
    }
    if (!words.empty()) return {words, true};
    const auto machines = static_cast<std::int64_t>(status.machines.size());
    // From here nothing is known to be wrong. Unchecked computers are named before the online ones
    // are tallied; after that, two online and one resting give "2 of 3 on and working".
    if (unknown > 0) return {unknown == machines ? "none checked yet" : std::to_string(unknown) + " not checked", false};
    if (online == machines) return {"everything working", false};
    return {std::to_string(online) + " of " + std::to_string(machines) + " on and working", false};
}

}  // namespace velto::kit
