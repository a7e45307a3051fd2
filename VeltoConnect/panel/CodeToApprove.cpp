#include "VeltoConnect/panel/CodeToApprove.h"

#include <algorithm>
#include <cmath>

namespace velto::connect {

std::string expiryWords(platform::Date expiry, platform::Date now) {
    // Counted down as a clock is: the seconds left rounded up, then the minutes. Whole milliseconds
    // first, so that a stamp read with a fraction never gains a second from the arithmetic.
    const double left = std::round((expiry - now).count() * 1000) / 1000;
    // An expiry ages away still counts in whole numbers.
    const long long r = std::max(1LL, static_cast<long long>(std::min(std::ceil(left), 1e15)));
    if (r <= 59) return std::to_string(r) + "s";
    return std::to_string((r + 59) / 60) + "m";
}

CodeToApprove codeToApprove(const std::optional<ConnectState::Pairing>& pairing, platform::Date now) {
    if (!pairing) return {};
    const auto& expiry = pairing->expiresAt;
    if (!expiry || *expiry <= now) return {};
    return CodeToApprove{pairing->code, "Expires in " + expiryWords(*expiry, now)};
}

}  // namespace velto::connect
