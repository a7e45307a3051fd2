#pragma once
// The sentence of each hub error, the status rule that turns a reply into one, and the test whether
// the hub surely never got a request.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Date.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubError.h"
#include "VeltoKit/hub/HubSignals.h"

namespace velto::kit {

inline constexpr std::string_view genericErrorStart = "Your Velto server answered with an error (";

// The sentence shown to the person; reads the shared signals for a missing answer.
std::string errorDescription(const HubError& error, const HubSignals& signals = HubSignals::shared(),
                             platform::Date now = platform::Date::now());
// The sentence of any hub call's failure.
std::string failureDescription(const HubFailure& failure);

// True when the hub surely did not take the request: a refusal before sending, 401, or no hub.
bool hubNeverGotIt(const HubFailure& failure);
bool hubNeverGotIt(const HubError& error);

// The hub's answer that it does not offer the action asked for.
bool hubLacksMethod(const HubFailure& failure);

// The status rule: nothing when the reply passes. nullptr stands for a reply that is not HTTP.
std::optional<HubError> checkStatus(const platform::HttpResponse* reply, const std::string* body);

}  // namespace velto::kit
