#pragma once
// How often screens may read the hub's state: at most once a second, and once a minute while a screen
// keeps watching.

#include <chrono>
#include <optional>

#include "Platform/foundation/DateValue.h"

namespace velto::kit::status::StateRefresh {

inline constexpr double gap = 1;  // seconds
inline constexpr std::chrono::seconds whileWatching{60};

struct Decision {
    bool isNow = true;
    double seconds = 0;  // read again after this long; 0 for now

    static Decision now() { return {}; }
    static Decision later(double seconds) { return Decision{false, seconds}; }
    bool operator==(const Decision&) const = default;
};

// Now with no earlier read, once a gap has passed, or when the last read lies in the future; otherwise
// later, when one gap has passed since the last read.
Decision decide(std::optional<platform::Date> last, platform::Date now);
// Like decide, except that a last read in the future waits.
bool onActivation(std::optional<platform::Date> last, platform::Date now);

}  // namespace velto::kit::status::StateRefresh
