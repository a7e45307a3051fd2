#pragma once
// The reply of routes and actions that give nothing back: any JSON value reads and nothing is kept;
// a body that isn't JSON, an empty one included, still fails in the decoder.

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct Empty {
    static Empty read(const platform::json::Val&) { return {}; }
    bool operator==(const Empty&) const = default;
};

// The reply type of actions that return nothing: the same record.
using ActionDone = Empty;

}  // namespace velto::kit
