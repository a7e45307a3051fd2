/*
 * Clamps the wide sum before narrowing it, so the cast always fits: a sum of -5 gives 0.
 */
#include "VeltoKit/foundation/CountSum.h"

#include <algorithm>
#include <limits>

namespace velto::kit {

namespace {
__extension__ typedef __int128 Wide;
}

std::int64_t CountSum::value() const {
    return static_cast<std::int64_t>(std::clamp<Wide>(sum_, 0, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace velto::kit
