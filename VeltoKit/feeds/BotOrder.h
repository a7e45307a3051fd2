#pragma once
// The order in which the feed lists the bots: those waiting on the user with their asks, the others,
// and the asks of no bot.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class BotID;

struct BotAsk {
    std::string bot;  // a BotID's raw value
    std::int64_t count = 0;
    std::optional<std::string> chatId;
    std::optional<std::string> line;
    std::vector<std::string> keys;  // the feed rows of these asks

    // Only "bot" is needed; a missing or bad count is the number of keys.
    static BotAsk read(const platform::json::Obj& o);
    bool operator==(const BotAsk&) const = default;
};

struct OutsideAsks {
    std::int64_t count = 0;
    std::optional<std::string> key;
    std::optional<std::string> line;

    static OutsideAsks read(const platform::json::Obj& o);
    bool operator==(const OutsideAsks&) const = default;
};

struct BotOrder {
    std::vector<BotAsk> asking;
    std::vector<std::string> rest;
    OutsideAsks outside;
    std::int64_t total = 0;

    // `total` from the counts.
    static BotOrder make(std::vector<BotAsk> asking, std::vector<std::string> rest, OutsideAsks outside);
    // Never fails once the object is open; a sent "total" is kept as sent.
    static BotOrder read(const platform::json::Obj& o);

    const BotAsk* ask(const BotID& of) const;
    // The given bots that ask, in the order's order, and the rest in the given order; bots the order
    // names but the caller doesn't know are in neither.
    std::pair<std::vector<BotID>, std::vector<BotID>> split(const std::vector<BotID>& bots) const;
    // After the feed row `key` was dealt with; `total` counted afresh.
    BotOrder without(const std::string& key) const;

    bool operator==(const BotOrder&) const = default;
};

}  // namespace velto::kit
