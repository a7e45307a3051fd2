#pragma once
// A bot's instruction files as the hub lists them, each applying in every chat or only in chats in the
// bot's folder.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/SwitchState.h"

namespace velto::kit {

class HubAPI;

struct InstructionFile {
    std::string name;
    std::string path;
    bool everywhere = true;  // "scope": missing, not text or "everywhere"
    std::string text;
    bool truncated = false;
    std::int64_t bytes = 0;
    std::optional<platform::Date> changedAt;

    const std::string& id() const { return path; }
    // "Every chat" or "Chats in the bot's folder".
    std::string_view scopeWords() const;
    static InstructionFile read(const platform::json::Obj& o);
    bool operator==(const InstructionFile&) const = default;
};

struct InstructionsAnswer {
    SwitchState state = SwitchState::unknown;
    std::string detail;
    std::vector<InstructionFile> files;  // entries without a "path" are left out

    static InstructionsAnswer read(const platform::json::Obj& o);
    bool operator==(const InstructionsAnswer&) const = default;
};

// "bot.instructions" with the bot's identifier.
asio::awaitable<platform::Result<InstructionsAnswer, HubFailure>> instructions(HubAPI& api, BotID bot);

}  // namespace velto::kit
