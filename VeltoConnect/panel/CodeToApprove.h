#pragma once
// The pairing code this computer waits to have approved, with its expiry words.

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

// Both none while a new code is on its way.
struct CodeToApprove {
    std::optional<std::string> code;
    std::optional<std::string> expires;
    bool operator==(const CodeToApprove&) const = default;
};

// The time left before `expiry`, cut down to whole seconds: "45s" up to 59, then whole minutes cut
// down ("1m" for 60 s and for 119 s). At least "1s".
std::string expiryWords(platform::Date expiry, platform::Date now);

// The code while its expiry reads and lies ahead, with "Expires in " and the expiry words.
CodeToApprove codeToApprove(const std::optional<ConnectState::Pairing>& pairing, platform::Date now);

}  // namespace velto::connect
