/*
 * Builds the record of one computer from a JSON object. Machine::read takes the plain fields
 * itself and leaves the nested objects to the reads of ListInfo, CanDo and Contact, the last of
 * which uses Trouble. Only the computer's id and the name of a CanDo are required; the other
 * fields have a fallback.
 */
#include "VeltoKit/status/Machine.h"

#include "Platform/foundation/Json.h"

namespace velto::kit::status {

using platform::json::Obj;

ListInfo ListInfo::read(const Obj& o) {
    using Strings = std::vector<std::string>;
    // The values fill the struct by position, so they must keep the order in which the fields are
    // declared.
    return ListInfo{o.lenientTime("at"), o.lenient<bool>("stale", false), o.lenient<Strings>("failed", {}),
                    o.lenient<std::map<std::string, std::int64_t>>("counts", {}), o.lenient<Strings>("needsAdmin", {})};
}

CanDo CanDo::read(const Obj& o) {
    return CanDo{o.required<std::string>("name"), o.lenient<Proof>("proof", Proof::unknown),
                 o.lenient<std::string>("detail")};
}

Trouble Trouble::read(const Obj& o) { return Trouble{o.lenientTime("at"), o.lenient<std::string>("text", "")}; }

Contact Contact::read(const Obj& o) { return Contact{o.lenientTime("at"), o.lenient<Trouble>("error")}; }

Machine Machine::read(const Obj& o) {
    Machine m;
    m.id = o.required<std::string>("id");
    // Uses m.id, so the id must be read first.
    m.label = o.lenient<std::string>("label", m.id);
    m.role = o.lenient<std::string>("role", "");
    m.icon = o.lenient<std::string>("icon");
    m.state = o.lenient<HubState>("state", HubState::unknown);
    m.passing = o.lenient<std::int64_t>("passing", 0);
    m.total = o.lenient<std::int64_t>("total", 0);
    m.lastReport = o.lenientTime("lastReport");
    m.address = o.lenient<std::string>("address");
    m.ssh = o.lenient<std::string>("ssh");
    // No default is given here, so a computer without a list stays apart from one whose list is
    // empty.
    m.list = o.lenient<ListInfo>("list");
    m.can = o.lenientList<CanDo>("can");
    m.contact = o.lenient<Contact>("contact");
    m.device = o.lenient<DeviceReading>("device");
    return m;
}

}  // namespace velto::kit::status
