#pragma once
// One message on its way to the hub, kept in the outbox (and the unsent store) until the engine drops it.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/chat/Draft.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/GroupStart.h"

namespace velto::kit {

struct OutgoingMessage {
    enum class Stage { sending, notSent };

    std::string clientId;  // its identity, reused when it is sent again
    Route route;           // a new chat's route turns into the chat's once an earlier message made it
    std::string text;
    std::vector<DraftPhoto> photos;
    std::vector<Attachment> attachments;  // of the photos uploaded so far, in upload order
    std::optional<std::string> project;
    std::optional<std::string> part;
    std::map<std::string, std::string> settings;
    std::optional<std::string> retrying;  // the hub message this one sends again
    std::optional<bool> startsOwnChat;
    std::optional<std::string> computer;
    std::optional<GroupStart> group;
    std::optional<std::string> aboutRun;
    Stage stage = Stage::sending;
    bool landed = false;       // the hub's events showed it in its chat
    bool unconfirmed = false;  // marked not sent at least once: whether the hub got it is not known
    // Its call (or an upload) has started in this run. Never written: an "ok" typed on the phone must
    // not land a queued "ok" the hub never saw; after a restart the message is unconfirmed instead.
    bool offered = false;

    // Every key is needed but the optional fields'; the stage reads only as "sending" or "notSent".
    static OutgoingMessage read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;

    // Photos compare by id.
    bool operator==(const OutgoingMessage&) const = default;
};

}  // namespace velto::kit
