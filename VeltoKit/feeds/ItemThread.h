#pragma once
// The chat behind an inbox item, and the chat the hub opened for asking a bot about one.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct ItemThread {
    // own: the chat belongs to the item, every message counts; source: the chat the item came from,
    // only messages from the item's time on count.
    enum class Kind { own, source };
    static std::string_view rawValue(Kind kind) { return kind == Kind::own ? "own" : "source"; }
    static std::optional<Kind> kindFromRaw(std::string_view text) {
        if (text == "own") return Kind::own;
        if (text == "source") return Kind::source;
        return std::nullopt;
    }

    std::string chatId;
    std::string bot;
    std::string botName;
    Kind kind = Kind::source;

    // Only a missing or non-text chatId fails.
    static ItemThread read(const platform::json::Obj& o);
    bool operator==(const ItemThread&) const = default;
};

struct AskChat {
    std::string id;   // the chat
    std::string bot;  // the bot that answers there

    static AskChat read(const platform::json::Obj& o);
    bool operator==(const AskChat&) const = default;
};

}  // namespace velto::kit
