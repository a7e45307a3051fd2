#pragma once
// How a fuzz input drives the device readers and words, shared by the records fuzz target and the test
// that replays the inputs kept for it: the bytes are read as the hub's look at a computer and as the list
// of keyed devices, and taken as a computer's role and as a library item's name and description; read as
// a status snapshot and a control reply, they go through the computers list, tiles, groups, switches,
// power and app opener; taken as the phone's stored settings, they go through their saved readings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/devices/LibraryCategories.h"
#include "VeltoKit/devices/PhoneChatGrouping.h"
#include "VeltoKit/devices/PhonePlace.h"
#include "VeltoKit/devices/PhoneStartTab.h"
#include "VeltoKit/devices/TodayRows.h"
#include "VeltoKit/computers/AppOpener.h"
#include "VeltoKit/computers/ComputerList.h"
#include "VeltoKit/computers/DeviceApps.h"
#include "VeltoKit/computers/DeviceFilter.h"
#include "VeltoKit/computers/DeviceGroup.h"
#include "VeltoKit/computers/DeviceTile.h"
#include "VeltoKit/computers/JobSwitch.h"
#include "VeltoKit/computers/MachinePower.h"
#include "VeltoKit/computers/ComputerLook.h"
#include "VeltoKit/computers/DeviceKeys.h"
#include "VeltoKit/computers/MachineLook.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// The computers' words over a snapshot: every machine on one shelf at most, every thing in one group and
// one section, counts that agree.
inline std::string runComputersSnapshot(const kit::status::Status& status, platform::Date now) {
    using namespace kit;
    for (ComputerFilter filter : allComputerFilters) {
        auto look = [](const status::Machine& m) { return kit::look(m, std::nullopt, std::nullopt); };
        std::int64_t shelved = 0;
        for (const auto& shelf : shelves(status, filter, status.machines.empty() ? std::nullopt
                                                           : std::optional<std::string>(status.machines[0].id),
                                         now, look))
            shelved += static_cast<std::int64_t>(shelf.machines.size());
        if (shelved != count(status, filter, now)) return "shelves that hold another count than the filter";
    }
    if (devicesWords(status, now).words.empty()) return "no words for the computers";
    for (const auto& machine : status.machines) {
        const auto mine = things(status, machine.id);
        const DeviceTile t = tile(machine, mine, std::nullopt, now);
        if (t.notWorking < 0 || (t.status != StatusWord::online && t.notWorking != 0))
            return "a tile counting trouble it can't have";
        std::size_t grouped = 0;
        for (const auto& group : deviceGroups(status, machine)) {
            grouped += group.things.size();
            std::size_t inSections = 0;
            for (const auto& section : group.sections()) inSections += section.things.size();
            if (inSections != group.things.size()) return "sections that lose or repeat things";
        }
        if (grouped != mine.size()) return "groups that lose or repeat things";
        (void)adminNote(machine);
        if (machine.device && machine.device->factTiles(machine.address, true, now).size() != 8)
            return "fact tiles that aren't eight";
        DeviceApps apps(mine);
        for (const auto& thing : mine) {
            (void)backgroundTag(thing);
            (void)isRunning(thing, std::nullopt);
            (void)apps.app(thing);
            (void)tileLine(thing, std::nullopt);
            if (!DeviceGroup::matches(thing, " ")) return "a blank search that doesn't match";
        }
        const auto recent = changes(status, machine.id);
        for (std::size_t i = 1; i < recent.size(); ++i)
            if (recent[i].at && (!recent[i - 1].at || *recent[i].at > *recent[i - 1].at))
                return "changes out of order";
    }
    return {};
}

// The control reply's models over the snapshot's machines and checks.
inline std::string runControlView(const kit::ControlView& view, const kit::status::Status& status, platform::Date now) {
    using namespace kit;
    for (const auto& machine : view.machines) {
        if (auto p = power(view, machine.id)) {
            for (std::size_t i = 1; i < p->actions.size(); ++i)
                if (!(p->actions[i - 1] < p->actions[i])) return "power actions out of order or repeated";
            (void)p->notes(std::nullopt, machine.id, now);
            for (PowerAction a : allPowerActions) (void)p->warning(a);
        }
        if (auto opener = appOpener(view, machine.id))
            for (const auto& open : opener->opens) (void)opener->problem(open.target, 60, now);
    }
    for (const auto& check : status.checks) {
        auto job = jobSwitch(view, check);
        if (job && job->locked() && job->canSwitch()) return "a locked job that can be switched";
        (void)tap(check, job);
        (void)tileLine(check, job);
        if (job)
            for (JobAction a : {JobAction::start, JobAction::stop, JobAction::restart})
                if (job->warning(a, {check.name}).empty()) return "a change without a warning";
    }
    return {};
}

// The phone's stored settings read back as they were written.
inline std::string runPhoneSettings(std::string_view bytes) {
    using namespace kit;
    if (auto place = PhonePlace::fromSaved(bytes)) {
        if (place->saved() != bytes) return "a saved place that doesn't save back as it was";
        if (place->tab.empty() || place->pages.empty()) return "a saved place without a tab or pages";
    }
    if (auto tab = phoneStartTabFromRaw(bytes); tab && phoneStartTabFromSaved(bytes) != *tab)
        return "a start tab read two ways";
    if (auto grouping = phoneChatGroupingFromRaw(bytes); grouping && phoneChatGroupingFromSaved(bytes) != *grouping)
        return "a chat grouping read two ways";
    std::int64_t number = 0;
    std::memcpy(&number, bytes.data(), std::min(bytes.size(), sizeof number));
    const TodayRows rows = todayRowsFromSaved(number);
    if (count(rows) < 3) return "fewer than three rows for today";
    return {};
}

// The first broken promise, or empty.
inline std::string runDevicesInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The look, keyed devices, snapshot and control reply read JSON only; a role, a library item and the
    // stored settings take any bytes.
    const bool isJson = parsesAsJson(bytes);

    if (isJson) {
        if (auto look = json::decode<kit::DeviceLook>(bytes)) {
            auto again = json::decode<kit::DeviceLook>(bytes);
            if (!again || !(*again == *look)) return "the same bytes read as another look";
            if (look->reading) {
                const auto& facts = look->reading->facts;
                if (facts.disk && facts.disk->usedBytes() < 0) return "a disk with negative used bytes";
                if (facts.kind() == kit::DeviceKind::laptop && facts.canSleep() != true) return "a laptop that can't sleep";
            }
        }
        if (auto keys = json::decode<kit::KeyedDeviceList>(bytes)) {
            auto again = json::decode<kit::KeyedDeviceList>(bytes);
            if (!again || again->devices != keys->devices) return "the same bytes read as other keyed devices";
        }
    }

    kit::status::Machine machine;
    machine.id = "m";
    machine.role = bytes;
    const auto look = kit::look(machine, std::nullopt, std::nullopt);
    if (!kit::machineLookFromRaw(kit::rawValue(look))) return "a look without its raw value";
    if (kit::roleLine(machine, true).rfind("This Mac", 0) != 0) return "a role line of this Mac without its start";

    const std::size_t half = bytes.size() / 2;
    const std::string category =
        kit::LibraryCategories::category(std::string_view(bytes).substr(0, half), std::string_view(bytes).substr(half));
    const auto& order = kit::LibraryCategories::order();
    if (std::find(order.begin(), order.end(), category) == order.end()) return "a category outside the order";

    if (auto broken = runPhoneSettings(bytes); !broken.empty()) return broken;
    if (!isJson) return {};
    const platform::Date now = platform::Date::fromUnix(1'772'366'400);  // 2026-03-01 12:00 UTC
    auto snapshot = kit::status::Status::decoded(bytes);
    if (snapshot) {
        if (auto broken = runComputersSnapshot(*snapshot, now); !broken.empty()) return broken;
    }
    if (auto view = json::decode<kit::ControlView>(bytes)) {
        if (auto broken = runControlView(*view, snapshot ? *snapshot : kit::status::Status{}, now); !broken.empty())
            return broken;
    }
    return {};
}

}  // namespace velto::fuzz
