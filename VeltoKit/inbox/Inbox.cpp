#include "VeltoKit/inbox/Inbox.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

Inbox Inbox::read(const platform::json::Obj& o) {
    Inbox inbox;
    inbox.rows = o.lenientList<InboxRow>("rows");
    inbox.count = o.lenient<std::int64_t>("count", static_cast<std::int64_t>(inbox.rows.size()));
    return inbox;
}

}  // namespace velto::kit
