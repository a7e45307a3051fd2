/*
 * Compares the seconds since the last read with the gap.
 */
#include "VeltoKit/status/StateRefresh.h"

namespace velto::kit::status::StateRefresh {

Decision decide(std::optional<platform::Date> last, platform::Date now) {
    if (!last) return Decision::now();
    const double elapsed = (now - *last).count();
    if (elapsed >= gap || elapsed < 0) return Decision::now();
    // After 0.3 seconds the wait is 0.7. Negative times were handled above, so it never exceeds
    // the gap.
    return Decision::later(gap - elapsed);
}

bool onActivation(std::optional<platform::Date> last, platform::Date now) {
    return !last || (now - *last).count() >= gap;
}

}  // namespace velto::kit::status::StateRefresh
