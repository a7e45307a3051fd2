/*
 * Decodes the hello reply from its JSON object, which must hold both protocol numbers.
 */
#include "VeltoKit/hub/HubHello.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

HubHello HubHello::read(const platform::json::Obj& o) {
    return HubHello{o.required<std::int64_t>("protocol"), o.required<std::int64_t>("minAppProtocol")};
}

}  // namespace velto::kit
