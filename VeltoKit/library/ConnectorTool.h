#pragma once
// One tool of a home-library connector with its level for every bot and the bots' own levels. Record
// only here; its reading comes with the connectors' calls.

#include <string>
#include <vector>

#include "VeltoKit/foundation/BotToolLevel.h"

namespace velto::kit {

struct ConnectorTool {
    struct Own {
        std::string bot;  // the bot's id
        BotToolLevel level = BotToolLevel::ask();
        bool operator==(const Own&) const = default;
    };

    std::string name;  // often the connector's name, a slash and the tool's own name
    std::string title;
    std::string description;
    std::string risk = "change";  // "risky" and "change" are the words that matter
    BotToolLevel level = BotToolLevel::ask();
    bool canAllow = true;
    std::vector<Own> bots;

    bool operator==(const ConnectorTool&) const = default;
};

}  // namespace velto::kit
