/*
 * Holds a chat and its checks as plain values that are built by read, written by toJson and
 * compared field by field.
 */
#pragma once
// One chat of the hub as the chat list shows it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/LastRun.h"

namespace velto::kit {

struct ChatCheck {
    std::string chat;
    // BotID has no default constructor, so a starting value is needed to make an empty ChatCheck;
    // read gives the real one.
    BotID bot = BotID::claude();
    platform::Date since;

    const std::string& id() const { return chat; }
    static ChatCheck read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ChatCheck&) const = default;
};

struct Chat {
    std::string id;
    // Chat::read starts from an empty Chat and relies on this value, then replaces it with the
    // required bot.
    BotID bot = BotID::claude();
    std::string title;
    std::optional<std::string> project;
    std::optional<std::string> part;
    std::string preview;
    bool busy = false;
    bool unread = false;
    std::optional<LastRun> lastRun;
    std::optional<std::string> machine;
    std::vector<ChatCheck> checking;
    // Unset and an empty list are different values and compare unequal.
    std::optional<std::vector<std::string>> members;
    std::optional<bool> main;
    platform::Date createdAt;
    platform::Date updatedAt;

    static Chat read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const Chat&) const = default;
};

}  // namespace velto::kit
