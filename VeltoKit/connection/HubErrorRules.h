#pragma once
// The status rule that turns a reply into a hub error, and the tests whether the hub surely never got a
// request or lacks the action asked for.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/connection/HubError.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::platform {
struct HttpResponse;
}  // namespace velto::platform

namespace velto::kit {

inline constexpr std::string_view genericErrorStart = "Your Velto server answered with an error (";

// True when the hub surely did not take the request: a refusal before sending, 401, or no hub.
bool hubNeverGotIt(const HubFailure& failure);
bool hubNeverGotIt(const HubError& error);

// The hub's answer that it does not offer the action asked for.
bool hubLacksMethod(const HubFailure& failure);

// The status rule: nothing when the reply passes. nullptr stands for a reply that is not HTTP.
std::optional<HubError> checkStatus(const platform::HttpResponse* reply, const std::string* body);

}  // namespace velto::kit
