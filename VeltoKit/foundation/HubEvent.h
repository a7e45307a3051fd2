#pragma once
// One event of the hub's event stream, made from a stream record's event name and data line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/LiveUpdate.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/foundation/MessagePatch.h"
#include "VeltoKit/foundation/TextDelta.h"

namespace velto::kit {

struct HubEvent {
    struct Bots {
        std::vector<Bot> bots;
        std::optional<BotID> newChatBot;
    };
    struct ChatChanged {
        Chat chat;
    };
    struct ChatRemoved {
        std::string id;
    };
    struct MessageChanged {
        Message message;
    };
    struct Delta {
        TextDelta delta;
    };
    struct Update {
        LiveUpdate update;
    };
    struct Plan {
        std::string project;
    };
    struct ProjectFiles {
        std::string project;
    };
    struct MessageStatusChanged {
        MessagePatch patch;
    };
    struct Tasks {};
    struct Projects {};
    struct Routines {};
    struct Resync {};
    struct Status {};
    struct Alive {};

    using Case = std::variant<Bots, ChatChanged, ChatRemoved, MessageChanged, Delta, Update, Plan, ProjectFiles,
                              MessageStatusChanged, Tasks, Projects, Routines, Resync, Status, Alive>;
    Case value;

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }
    template <class C>
    const C& as() const { return std::get<C>(value); }

    // The event of one stream record: none for an event name this build doesn't know (names match
    // exactly, case included), an error when the data of a known name doesn't decode. The five bare
    // signals never look at their data. `botsLeftOut`, when given, counts unreadable bots of "bots".
    static platform::Result<std::optional<HubEvent>, platform::json::DecodeError> fromRecord(
        std::string_view eventName, std::string_view data, size_t* botsLeftOut = nullptr);
};

}  // namespace velto::kit
