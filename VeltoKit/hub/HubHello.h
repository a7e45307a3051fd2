#pragma once
// The reply of hello(): the hub's protocol and the lowest app protocol it accepts.

#include <cstdint>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct HubHello {
    std::int64_t hubProtocol = 0;
    std::int64_t minAppProtocol = 0;
    bool operator==(const HubHello&) const = default;
    static HubHello read(const platform::json::Obj& o);
};

}  // namespace velto::kit
