/*
 * Sorts a snapshot's machines by filter and shelf, and words where a chat runs. matches builds a
 * machine's tile and reads the filter off it. Both count and shelves go through matches, so for
 * the same snapshot and time a filter's number agrees with the machines on its shelves. Raw texts
 * are read back by searching the functions that write them, and no state is kept between calls.
 */
#include "VeltoKit/computers/ComputerList.h"

#include <algorithm>

#include "VeltoKit/computers/CheckWords.h"
#include "VeltoKit/computers/DeviceTile.h"

namespace velto::kit {

using status::Machine;

// The parameter hides the field of the same name, so the assignment needs this->.
ComputerLocation::ComputerLocation(std::optional<std::string> machine) {
    if (machine && !machine->empty()) this->machine = std::move(machine);
}

std::string ComputerLocation::label() const { return machine ? "on " + *machine : "Computer unknown"; }

bool ComputerLocation::isOn(const std::optional<std::string>& other) const {
    // Two unknown places are not the same place: none against none gives false.
    return machine && other && !other->empty() && *machine == *other;
}

std::optional<std::string> computerLabel(const Chat& chat, const std::optional<Bot>& bot) {
    if (!bot || !chat.machine || chat.machine->empty()) return std::nullopt;
    // For a bot with one computer, "Studio", a chat on "Studio" gets no line and a chat on "Mini"
    // gets "on Mini". With two computers the line shows even on the bot's own machine.
    if (bot->computers.size() > 1 || *chat.machine != bot->machine) return "on " + *chat.machine;
    return std::nullopt;
}

std::string_view rawValue(ComputerFilter filter) {
    switch (filter) {
    case ComputerFilter::all: return "all";
    case ComputerFilter::online: return "online";
    case ComputerFilter::resting: return "resting";
    case ComputerFilter::notWorking: return "notWorking";
    }
    return "all";
}

std::optional<ComputerFilter> computerFilterFromRaw(std::string_view text) {
    // A filter missing from allComputerFilters could be written by rawValue but not read back
    // here.
    for (ComputerFilter f : allComputerFilters)
        if (rawValue(f) == text) return f;
    return std::nullopt;
}

std::string_view title(ComputerFilter filter) {
    switch (filter) {
    case ComputerFilter::all: return "All";
    case ComputerFilter::online: return "Online";
    case ComputerFilter::resting: return "Idle";
    case ComputerFilter::notWorking: return "Not working";
    }
    return "All";
}

std::string_view rawValue(ComputerShelf shelf) {
    switch (shelf) {
    case ComputerShelf::thisMac: return "thisMac";
    case ComputerShelf::alwaysOn: return "alwaysOn";
    case ComputerShelf::other: return "other";
    }
    return "other";
}

std::optional<ComputerShelf> computerShelfFromRaw(std::string_view text) {
    for (ComputerShelf s : allComputerShelves)
        if (rawValue(s) == text) return s;
    return std::nullopt;
}

bool matches(const status::Status& status, const Machine& machine, ComputerFilter filter, platform::Date now) {
    if (filter == ComputerFilter::all) return true;
    // Filter all has returned by now, so checks are gathered for a tile just when the answer
    // depends on it.
    const DeviceTile t = tile(machine, things(status, machine.id), std::nullopt, now);
    switch (filter) {
    case ComputerFilter::all: return true;
    case ComputerFilter::online: return t.status == StatusWord::online;
    case ComputerFilter::resting: return t.status == StatusWord::resting;
    case ComputerFilter::notWorking: return t.light == ItemLight::broken;
    }
    return false;
}

std::int64_t count(const status::Status& status, ComputerFilter filter, platform::Date now) {
    return std::count_if(status.machines.begin(), status.machines.end(),
                         [&](const Machine& m) { return matches(status, m, filter, now); });
}

std::vector<ShelfOfMachines> shelves(const status::Status& status, ComputerFilter filter,
                                     const std::optional<std::string>& thisComputer, platform::Date now,
                                     const std::function<MachineLook(const Machine&)>& look) {
    // Indexed by the enum's number, so a fourth shelf needs a larger array or the index runs past
    // the end.
    std::array<std::vector<Machine>, 3> byShelf;
    for (const auto& machine : status.machines) {
        if (!matches(status, machine, filter, now)) continue;
        ComputerShelf shelf = ComputerShelf::other;
        // Tested first, so this computer keeps its own shelf even if it is meant to stay on. An
        // empty look throws std::bad_function_call once another machine reaches it.
        if (thisComputer && *thisComputer == machine.id) shelf = ComputerShelf::thisMac;
        else if (alwaysOn(look(machine))) shelf = ComputerShelf::alwaysOn;
        byShelf[static_cast<std::size_t>(shelf)].push_back(machine);
    }
    std::vector<ShelfOfMachines> out;
    for (ComputerShelf shelf : allComputerShelves) {
        auto& machines = byShelf[static_cast<std::size_t>(shelf)];
        if (!machines.empty()) out.push_back(ShelfOfMachines{shelf, std::move(machines)});
    }
    return out;
}

}  // namespace velto::kit
