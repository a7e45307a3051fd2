#pragma once
// The hub's news that one message changed state; only ever read.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/foundation/MessageRun.h"
#include "VeltoKit/foundation/MessageStatus.h"

namespace velto::kit {

struct MessagePatch {
    std::string chatId;
    std::string id;
    MessageStatus status = MessageStatus::done();
    std::optional<std::string> detail;
    platform::Date updatedAt;
    std::optional<MessageRun> run;
    std::optional<std::vector<std::string>> activity;

    // The message with this patch's state; the caller picks the message by id first.
    Message applied(const Message& message) const;

    static MessagePatch read(const platform::json::Obj& o);
    bool operator==(const MessagePatch&) const = default;
};

}  // namespace velto::kit
