/*
 * Turns a bot's run into JSON and back, using a slot table so that the object's keys are matched
 * in one pass. Only the id and status are required; the other fields may be missing and are then
 * left out again on writing.
 */
#include "VeltoKit/foundation/MessageRun.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/FieldSlots.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;

namespace {
struct RunKey {
    // Positions follow the strings in runKeys() one for one, from kId at 0 to kStopping at 9; a
    // key added to one list must go in the same place in the other. The last entry is their count.
    enum : size_t {
        kId, kBot, kStatus, kReason, kQueuedAt, kStartedAt, kFirstUpdateAt, kEndedAt, kLastError, kStopping,
        kRunKeyCount
    };
};
const detail::KeyTable& runKeys() {
    static const detail::KeyTable table{"id",        "bot",           "status",  "reason",    "queuedAt",
                                        "startedAt", "firstUpdateAt", "endedAt", "lastError", "stopping"};
    return table;
}
}  // namespace

MessageRun MessageRun::read(const Obj& o) {
    const detail::FieldSlots<RunKey::kRunKeyCount> f(o, runKeys());
    MessageRun r;
    r.id = f.required<std::string>(RunKey::kId, "id");
    // The bot is the one field read leniently; the others go through the required or optional
    // reads.
    r.bot = f.lenient<BotID>(RunKey::kBot);
    r.status = MessageStatus::fromRaw(f.requiredText(RunKey::kStatus, "status"));
    r.reason = f.optional<std::string>(RunKey::kReason);
    r.queuedAt = f.optional<Date>(RunKey::kQueuedAt);
    r.startedAt = f.optional<Date>(RunKey::kStartedAt);
    r.firstUpdateAt = f.optional<Date>(RunKey::kFirstUpdateAt);
    r.endedAt = f.optional<Date>(RunKey::kEndedAt);
    r.lastError = f.optional<std::string>(RunKey::kLastError);
    // A missing flag means false, which matches toJson leaving a false one out.
    r.stopping = f.optional<bool>(RunKey::kStopping).value_or(false);
    return r;
}

Ordered MessageRun::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    if (bot) out["bot"] = bot->rawValue();
    out["status"] = status.rawValue();
    platform::json::putOptional(out, "reason", reason);
    // Skips a moment that isn't set, so no null is written for a stage the run hasn't reached.
    auto time = [&](const char* key, const std::optional<Date>& d) {
        if (d) out[key] = hubTimeText(*d);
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
