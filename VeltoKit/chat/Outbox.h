#pragma once
// The one queue of outgoing messages, all routes mixed, in sending order; within a route the engine
// sends strictly in this order, one at a time.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VeltoKit/chat/Draft.h"
#include "VeltoKit/chat/OutgoingMessage.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

struct Outbox {
    std::vector<OutgoingMessage> messages;

    // Every route that has a message, once, in the order of its first message.
    std::vector<Route> routes() const;

    // Gives each message of the route the stage; not sent also marks it unconfirmed, for good.
    void mark(OutgoingMessage::Stage stage, const Route& on);
    // The hub showed one of the user's messages: the first queued one not landed yet in that chat with
    // the same text and the same attachment ids in order lands; a copy of it as landed, or none.
    std::optional<OutgoingMessage> land(const Message& shown);
    // Every message with the client id.
    void remove(std::string_view clientId);

    bool operator==(const Outbox&) const = default;
};

// Takes a message back out of the outbox: the group it would have started comes back when none is set
// up, and unless it sends a hub message again, its words and photos go back into its route's draft. The
// caller tells observers and schedules the unsent save.
void takeBack(const OutgoingMessage& message, Outbox& outbox, std::optional<GroupStart>& newGroup,
              std::unordered_map<Route, Draft>& drafts);

}  // namespace velto::kit
