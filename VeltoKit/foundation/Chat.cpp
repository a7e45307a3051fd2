/*
 * Reads and writes a chat and the checks listed in it. Identity, title, preview, busy and both
 * times are required, so a chat lacking one fails to read, while most of the rest may be missing.
 * Bots are written by their raw word and times through hubTimeText, so both types share one form
 * on the wire.
 */
#include "VeltoKit/foundation/Chat.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

ChatCheck ChatCheck::read(const Obj& o) {
    return ChatCheck{o.required<std::string>("chat"), o.required<BotID>("bot"), o.required<Date>("since")};
}

Ordered ChatCheck::toJson() const {
    Ordered out = Ordered::object();
    out["chat"] = chat;
    out["bot"] = bot.rawValue();
    out["since"] = hubTimeText(since);
    return out;
}

Chat Chat::read(const Obj& o) {
    Chat c;
    c.id = o.required<std::string>("id");
    c.bot = o.required<BotID>("bot");
    c.title = o.required<std::string>("title");
    c.project = o.optional<std::string>("project");
    c.part = o.lenient<std::string>("part");
    c.preview = o.required<std::string>("preview");
    c.busy = o.required<bool>("busy");
    // Missing means read; toJson then writes the false out.
    c.unread = o.optional<bool>("unread", false);
    c.lastRun = o.lenient<LastRun>("lastRun");
    c.machine = o.lenient<std::string>("machine");
    // Falls back to an empty list, whereas members and main below stay unset, so that "not given"
    // differs from "no members" and "false".
    c.checking = o.lenient<std::vector<ChatCheck>>("checking", {});
    c.members = o.lenient<std::vector<std::string>>("members");
    c.main = o.lenient<bool>("main");
    c.createdAt = o.required<Date>("createdAt");
    c.updatedAt = o.required<Date>("updatedAt");
    return c;
}

Ordered Chat::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["bot"] = bot.rawValue();
    out["title"] = title;
    platform::json::putOptional(out, "project", project);
    platform::json::putOptional(out, "part", part);
    out["preview"] = preview;
    out["busy"] = busy;
    out["unread"] = unread;
    if (lastRun) out["lastRun"] = lastRun->toJson();
    platform::json::putOptional(out, "machine", machine);
    Ordered checks = Ordered::array();
    for (const auto& c : checking) checks.push_back(c.toJson());
    // Written even when empty, unlike lastRun, which is left out when there is none.
    out["checking"] = std::move(checks);
    platform::json::putOptional(out, "members", members);
    platform::json::putOptional(out, "main", main);
    out["createdAt"] = hubTimeText(createdAt);
    out["updatedAt"] = hubTimeText(updatedAt);
    return out;
}

}  // namespace velto::kit
