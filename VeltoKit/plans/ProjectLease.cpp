/*
 * Turns the lease on a project to and from JSON, and into the sentence that tells which computer
 * has the work. Only the exact state "returning" changes that sentence; an unfamiliar state is
 * kept as text and written back unchanged.
 */
#include "VeltoKit/plans/ProjectLease.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"

namespace velto::kit {

std::string ProjectLease::words() const {
    if (returning()) return machine + "'s work is going home";
    return "Being worked on on " + machine;
}

ProjectLease ProjectLease::read(const platform::json::Obj& o) {
    ProjectLease l;
    l.machine = o.required<std::string>("machine");
    l.since = o.lenientTime("since");
    l.state = o.lenient<std::string>("state", "working");
    l.chatId = o.lenient<std::string>("chatId");
    return l;
}

platform::json::Ordered ProjectLease::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["machine"] = machine;
    // The key is left out when there is no time, rather than written as null.
    if (since) out["since"] = hubTimeText(*since);
    out["state"] = state;
    platform::json::putOptional(out, "chatId", chatId);
    return out;
}

}  // namespace velto::kit
