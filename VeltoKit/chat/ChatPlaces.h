#pragma once
// Where a chat can run: the hub's answer to "chat.places", the rules a screen shows and picks the place
// by, and the inputs of the chat actions that switch a bot or set a group's members.

#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/plans/CopyPlace.h"
#include "VeltoKit/plans/ProjectLease.h"

namespace velto::kit {

class HubAPI;

struct ChatPlace {
    std::string machine;
    bool online = false;
    bool ready = false;
    std::optional<std::string> why;
    std::optional<bool> hasProject;
    std::optional<std::string> waits;
    std::optional<CopyPlace> copy;

    const std::string& id() const { return machine; }
    // Fails without a text "machine"; the rest falls back on its own.
    static ChatPlace read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ChatPlace&) const = default;
};

struct ChatPlaces {
    std::string bot;
    std::string fallback;                // "default"
    std::optional<std::string> busyOn;   // while set, the chat is bound there
    std::vector<ChatPlace> computers;    // a computer that can't be read is left out
    std::optional<ProjectLease> lease;

    // The bound computer, else the pick, else the default.
    std::string shown(const std::optional<std::string>& picked) const;
    // Running on the pick moves the chat away from its known default.
    bool moves(const std::optional<std::string>& picked) const;
    // Not bound, and at least two computers to choose from.
    bool canPick() const;

    // Fails without "bot" or "default".
    static ChatPlaces read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ChatPlaces&) const = default;
};

// {"chatId"} for a chat (never its project), {"bot", "project"?} for a new chat.
platform::json::Ordered chatPlacesInput(const Route& route, const std::optional<std::string>& project);
// {"chatId", "bot", "clientId"} of "chat.bot.switch".
platform::json::Ordered switchBotInput(const std::string& chatID, const BotID& bot, const std::string& clientId);
// {"chatId", "members", "clientId"} of "chat.members".
platform::json::Ordered membersInput(const std::string& chatID, const std::vector<BotID>& members,
                                     const std::string& clientId);

// "chat.places": where the route's chat can run; a failure of the call or of its reply as it came.
// Arguments are taken by value: the call runs after the caller's temporaries are gone.
asio::awaitable<platform::Result<ChatPlaces, HubFailure>> places(HubAPI& api, Route route,
                                                                 std::optional<std::string> project);

}  // namespace velto::kit
