#include "VeltoConnect/panel/CodeToApprove.h"

#include <algorithm>
#include <cmath>

namespace velto::connect {

std::string expiryWords(platform::Date expiry, platform::Date now) {
    // Cut down, so the words never promise more time than is left; whole milliseconds first, so that a
    // stamp read with a fraction never loses a second it has. The last fraction of a second still reads as one.
    const double left = std::round((expiry - now).count() * 1000) / 1000;
    const long long r = std::max(1LL, static_cast<long long>(std::floor(left)));
    if (r <= 59) return std::to_string(r) + "s";
    return std::to_string(r / 60) + "m";
}

CodeToApprove codeToApprove(const std::optional<ConnectState::Pairing>& pairing, platform::Date now) {
    if (!pairing) return {};
    const auto& expiry = pairing->expiresAt;
    if (!expiry || *expiry <= now) return {};
    return CodeToApprove{pairing->code, "Expires in " + expiryWords(*expiry, now)};
}

}  // namespace velto::connect
