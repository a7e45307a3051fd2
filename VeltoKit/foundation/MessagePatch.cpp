/*
 * Reads a patch to a message's state from JSON and lays it over a copy of a message, leaving the
 * original untouched.
 */
#include "VeltoKit/foundation/MessagePatch.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

Message MessagePatch::applied(const Message& message) const {
    Message out = message;
    out.status = status;
    // An absent field keeps the message's old value, so a patch can replace a run but not remove
    // it.
    if (detail) out.detail = *detail;
    // The list is replaced whole, not appended to.
    if (activity) out.activity = *activity;
    if (run) out.run = *run;
    out.updatedAt = updatedAt;
    return out;
}

MessagePatch MessagePatch::read(const platform::json::Obj& o) {
    MessagePatch p;
    p.chatId = o.required<std::string>("chatId");
    p.id = o.required<std::string>("id");
    p.status = o.required<MessageStatus>("status");
    p.detail = o.optional<std::string>("detail");
    p.updatedAt = o.required<platform::Date>("updatedAt");
    p.run = o.optional<MessageRun>("run");
    p.activity = o.optional<std::vector<std::string>>("activity");
    return p;
}

}  // namespace velto::kit
