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

std::int64_t percentCut(std::int64_t done, std::int64_t total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 100;
    return static_cast<std::int64_t>(Wide{done} * 100 / total);
}

std::int64_t percentRounded(std::int64_t done, std::int64_t total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 100;
    return static_cast<std::int64_t>((Wide{done} * 200 + total) / (Wide{total} * 2));
}

}  // namespace velto::kit
