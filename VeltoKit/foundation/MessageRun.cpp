#include "VeltoKit/foundation/MessageRun.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

MessageRun MessageRun::read(const Obj& o) {
    MessageRun r;
    r.id = o.required<std::string>("id");
    r.bot = o.lenient<BotID>("bot");
    r.status = o.required<MessageStatus>("status");
    r.reason = o.optional<std::string>("reason");
    r.queuedAt = o.optional<Date>("queuedAt");
    r.startedAt = o.optional<Date>("startedAt");
    r.firstUpdateAt = o.optional<Date>("firstUpdateAt");
    r.endedAt = o.optional<Date>("endedAt");
    r.lastError = o.optional<std::string>("lastError");
    r.stopping = o.optional<bool>("stopping", false);
    return r;
}

Ordered MessageRun::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    if (bot) out["bot"] = bot->rawValue();
    out["status"] = status.rawValue();
    platform::json::putOptional(out, "reason", reason);
    auto time = [&](const char* key, const std::optional<Date>& d) {
        if (d) out[key] = platform::iso8601::writeMillis(*d);
    };
    time("queuedAt", queuedAt);
    time("startedAt", startedAt);
    time("firstUpdateAt", firstUpdateAt);
    time("endedAt", endedAt);
    platform::json::putOptional(out, "lastError", lastError);
    if (stopping) out["stopping"] = true;
    return out;
}

}  // namespace velto::kit
