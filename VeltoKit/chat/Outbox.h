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
    // The route's messages not landed yet, in queue order.
    std::vector<OutgoingMessage> waiting(const Route& on) const;
    // The route's head, whatever its stage or landing.
    std::optional<OutgoingMessage> next(const Route& on) const;
    std::optional<OutgoingMessage> message(std::string_view clientId) const;
    // Some message sends the hub message again.
    bool isRetrying(std::string_view hubMessageId) const;

    // Gives each message of the route the stage; not sent also marks it unconfirmed, for good.
    void mark(OutgoingMessage::Stage stage, const Route& on);
    // The hub showed one of the user's messages: the first queued one not landed yet in that chat with
    // the same text and the same attachment ids in order lands; a copy of it as landed, or none. Only a
    // message offered to the hub in this run, or unconfirmed, can land: words the hub never got can't
    // have come back from it.
    std::optional<OutgoingMessage> land(const Message& shown);
    // Every message with the client id.
    void remove(std::string_view clientId);
    // Appends to the first message with the client id; nothing when none has it.
    void attach(const Attachment& attachment, std::string_view to);
    // The messages of `from` join `to`, front first, up to one that starts a chat of its own.
    void move(const Route& from, const Route& to);
    // The message's call or upload is about to start.
    void offer(std::string_view clientId);

    bool operator==(const Outbox&) const = default;
};

// Takes a message back out of the outbox: the group it would have started comes back when none is set
// up, and unless it sends a hub message again, its words and photos go back into its route's draft. The
// caller tells observers and schedules the unsent save.
void takeBack(const OutgoingMessage& message, Outbox& outbox, std::optional<GroupStart>& newGroup,
              std::unordered_map<Route, Draft>& drafts);

}  // namespace velto::kit
