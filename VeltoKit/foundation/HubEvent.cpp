/*
 * Turns a stream record's name and data into a typed event. fromRecord compares the name with a
 * fixed list; names that carry a payload go through decodeObject, which parses the data and wraps
 * the decoded case, while bare signals are returned without a parse. There are three outcomes: an
 * event, a decode error, or a success that holds nothing.
 */
#include "VeltoKit/foundation/HubEvent.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::Obj;

namespace {

using Read = platform::Result<std::optional<HubEvent>, DecodeError>;

// make returns one case struct, such as Delta, and HubEvent{...} puts it into the variant, so a
// branch in fromRecord names only its own case and fields.
template <class F>
Read decodeObject(std::string_view data, F&& make) {
    auto r = platform::json::decodeWith<HubEvent>(data, [&](const Obj& o) { return HubEvent{make(o)}; });
    if (!r) return r.error();
    return std::optional<HubEvent>(std::move(r).value());
}

}  // namespace

Read HubEvent::fromRecord(std::string_view name, std::string_view data, size_t* botsLeftOut) {
    if (name == "bots") {
        return decodeObject(data, [&](const Obj& o) {
            o.need("bots").array();  // the list is required; its unreadable rows are only left out
            // Counted locally and handed on only after both reads below have returned. Three rows
            // with one unreadable give two bots and a count of 1.
            size_t dropped = 0;
            Bots b{o.lenientList<Bot>("bots", &dropped), o.optional<BotID>("newChatBot")};
            if (botsLeftOut) *botsLeftOut = dropped;
            return b;
        });
    }
    if (name == "chat") return decodeObject(data, [](const Obj& o) { return ChatChanged{o.required<Chat>("chat")}; });
    if (name == "chat-removed")
        return decodeObject(data, [](const Obj& o) { return ChatRemoved{o.required<std::string>("id")}; });
    if (name == "message")
        return decodeObject(data, [](const Obj& o) { return MessageChanged{o.required<Message>("message")}; });
    if (name == "delta") return decodeObject(data, [](const Obj& o) { return Delta{TextDelta::read(o)}; });
    if (name == "update") return decodeObject(data, [](const Obj& o) { return Update{LiveUpdate::read(o)}; });
    if (name == "plan") return decodeObject(data, [](const Obj& o) { return Plan{o.required<std::string>("project")}; });
    if (name == "project-files")
        return decodeObject(data, [](const Obj& o) { return ProjectFiles{o.required<std::string>("project")}; });
    if (name == "message-status")
        return decodeObject(data, [](const Obj& o) { return MessageStatusChanged{MessagePatch::read(o)}; });
    if (name == "tasks") return std::optional<HubEvent>(HubEvent{Tasks{}});
    if (name == "projects") return std::optional<HubEvent>(HubEvent{Projects{}});
    if (name == "routines") return std::optional<HubEvent>(HubEvent{Routines{}});
    if (name == "resync") return std::optional<HubEvent>(HubEvent{Resync{}});
    if (name == "status") return std::optional<HubEvent>(HubEvent{Status{}});
    // This is a success without an event, not an error, so the caller can tell an unfamiliar name
    // from broken data.
    return std::optional<HubEvent>();
}

}  // namespace velto::kit
