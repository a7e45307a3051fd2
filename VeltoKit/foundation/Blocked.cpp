/*
 * Reads what blocks an item and writes the change that sets a blocked state.
 */
#include "VeltoKit/foundation/Blocked.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

WaitingOn::Kind WaitingOn::Kind::fromRaw(std::string_view text) {
    // Known words store no text, so text() is empty for them and the case alone tells them apart.
    if (text == "task") return Kind(Case::task, {});
    if (text == "plan") return Kind(Case::plan, {});
    return Kind(Case::unknown, std::string(text));
}

WaitingOn WaitingOn::read(const Obj& o) {
    WaitingOn w;
    w.id = o.required<std::string>("id");
    // A missing kind becomes the empty text and so ends up as unknown, the same as the member's
    // default.
    w.kind = Kind::fromRaw(o.lenient<std::string>("kind", ""));
    w.title = o.required<std::string>("title");
    w.owner = o.lenient<std::string>("owner");
    w.state = o.lenient<std::string>("state", "");
    w.project = o.lenient<std::string>("project");
    return w;
}

Blocked Blocked::read(const Obj& o) {
    // The ids and the described rows are read independently, so the two lists may differ in
    // length.
    return Blocked{o.required<std::string>("reason"), o.lenient<std::vector<std::string>>("waitingOn", {}),
                   o.lenientTime("since"), o.lenientList<WaitingOn>("waiting")};
}

Ordered BlockedChange::toJson() const {
    Ordered out = Ordered::object();
    out["reason"] = reason;
    platform::json::putOptional(out, "waitingOn", waitingOn);
    return out;
}

}  // namespace velto::kit
