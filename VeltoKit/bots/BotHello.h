#pragma once
// The replies of a bot's greeting and of instructions written for it.

#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct BotHello {
    std::string bot;
    std::string outcome;   // the hub's verdict
    std::string word;      // its short wording
    std::string sentence;  // its full wording
    std::optional<double> seconds;
    bool draft = false;

    // Exactly the outcome "works".
    bool works() const { return outcome == "works"; }

    // All keys required but "seconds".
    static BotHello read(const platform::json::Obj& o);
    bool operator==(const BotHello&) const = default;
};

struct BotInstructionsDraft {
    std::string instructions;
    std::string provider;  // the provider that wrote them
    double seconds = 0;

    static BotInstructionsDraft read(const platform::json::Obj& o);
    bool operator==(const BotInstructionsDraft&) const = default;
};

}  // namespace velto::kit
