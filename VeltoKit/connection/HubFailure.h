#pragma once
// What a hub call fails with.

#include <variant>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/connection/HubError.h"

namespace velto::kit {

// A hub call fails with the client's own error, or with the decoder's when the reply doesn't read as the
// wanted record; either is passed to the caller unchanged.
using HubFailure = std::variant<HubError, platform::json::DecodeError>;

}  // namespace velto::kit
