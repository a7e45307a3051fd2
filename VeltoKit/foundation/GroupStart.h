#pragma once
// A group chat to be started: its bots, the lead first, and its title.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"

namespace velto::kit {

struct GroupStart {
    std::vector<BotID> bots;
    std::optional<std::string> title;

    GroupStart() = default;
    // The title is trimmed of white space and line breaks at both ends; nothing left is no title.
    GroupStart(std::vector<BotID> bots, std::optional<std::string> title);

    // The first bot; none for an empty group.
    std::optional<BotID> lead() const;

    // Read as written: the title is kept as found.
    static GroupStart read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const GroupStart&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::GroupStart> {
    size_t operator()(const velto::kit::GroupStart& g) const noexcept {
        size_t h = g.bots.size();
        for (const auto& b : g.bots) h = h * 31 + std::hash<velto::kit::BotID>{}(b);
        return h * 31 + (g.title ? std::hash<std::string>{}(*g.title) : 0);
    }
};
