/*
 * Holds the identity, state and timeline of one bot run, where a time that isn't set marks a stage
 * not known to have happened.
 */
#pragma once
// The run of a bot that produces a message.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/MessageStatus.h"

namespace velto::kit {

struct MessageRun {
    std::string id;
    std::optional<BotID> bot;
    MessageStatus status = MessageStatus::waiting();
    std::optional<std::string> reason;
    std::optional<platform::Date> queuedAt;
    // Message::workStart uses this, and workTime uses endedAt; without them the message's own
    // dates stand in.
    std::optional<platform::Date> startedAt;
    std::optional<platform::Date> firstUpdateAt;
    std::optional<platform::Date> endedAt;
    std::optional<std::string> lastError;
    bool stopping = false;  // written only when true

    static MessageRun read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const MessageRun&) const = default;
};

}  // namespace velto::kit
