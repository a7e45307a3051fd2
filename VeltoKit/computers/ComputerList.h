#pragma once
// The computers list: where a chat runs, the list's filters with their counts, and the three shelves
// (this Mac, the computers meant to stay on, the rest).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/computers/MachineLook.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/status/Machine.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

// Where something runs: a computer's id or name, none when nobody said.
struct ComputerLocation {
    std::optional<std::string> machine;

    ComputerLocation() = default;
    // An empty text is kept as none.
    explicit ComputerLocation(std::optional<std::string> machine);

    // "on Studio", or "Computer unknown".
    std::string label() const;
    // Only a present, non-empty text equal to the machine.
    bool isOn(const std::optional<std::string>& other) const;
    bool operator==(const ComputerLocation&) const = default;
};

// The chat's computer line: "on " and its machine when the bot works on several computers or the chat
// runs away from the bot's own; none otherwise.
std::optional<std::string> computerLabel(const Chat& chat, const std::optional<Bot>& bot);

enum class ComputerFilter { all, online, resting, notWorking };
inline constexpr std::array<ComputerFilter, 4> allComputerFilters{ComputerFilter::all, ComputerFilter::online,
                                                                   ComputerFilter::resting, ComputerFilter::notWorking};
std::string_view rawValue(ComputerFilter filter);
std::optional<ComputerFilter> computerFilterFromRaw(std::string_view text);
std::string_view title(ComputerFilter filter);

enum class ComputerShelf { thisMac, alwaysOn, other };
inline constexpr std::array<ComputerShelf, 3> allComputerShelves{ComputerShelf::thisMac, ComputerShelf::alwaysOn,
                                                                  ComputerShelf::other};
std::string_view rawValue(ComputerShelf shelf);
std::optional<ComputerShelf> computerShelfFromRaw(std::string_view text);

struct ShelfOfMachines {
    ComputerShelf shelf = ComputerShelf::other;
    std::vector<status::Machine> machines;
    bool operator==(const ShelfOfMachines&) const = default;
};

bool matches(const status::Status& status, const status::Machine& machine, ComputerFilter filter, platform::Date now);
std::int64_t count(const status::Status& status, ComputerFilter filter, platform::Date now);
// The matching machines by shelf, in the snapshot's order; `look` is asked once per machine that isn't
// this computer, during the call only.
std::vector<ShelfOfMachines> shelves(const status::Status& status, ComputerFilter filter,
                                     const std::optional<std::string>& thisComputer, platform::Date now,
                                     const std::function<MachineLook(const status::Machine&)>& look);

}  // namespace velto::kit
