/*
 * Decodes a button key by key, so a bad optional key costs only its own value, while a bad label
 * or action fails the whole button.
 */
#include "VeltoKit/inbox/InboxButton.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

InboxButton InboxButton::read(const platform::json::Obj& o) {
    InboxButton b;
    b.label = o.required<std::string>("label");
    b.action = o.required<std::string>("action");
    b.input = o.lenient<std::map<std::string, std::string>>("input", {});
    b.primary = o.lenient<bool>("primary", false);
    b.note = o.lenient<std::string>("note");
    return b;
}

}  // namespace velto::kit
