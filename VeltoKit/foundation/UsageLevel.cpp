/*
 * Sorts a used percent into three levels, testing the highest threshold first, and turns it into a
 * bounded fraction.
 */
#include "VeltoKit/foundation/UsageLevel.h"

#include <algorithm>

namespace velto::kit {

UsageLevel usageLevel(double percent) {
    if (percent >= 90) return UsageLevel::nearlyOut;
    if (percent >= 70) return UsageLevel::high;
    return UsageLevel::fine;
}

double usageFraction(double percent) { return std::clamp(percent / 100.0, 0.0, 1.0); }

}  // namespace velto::kit
