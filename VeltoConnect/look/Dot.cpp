/*
 * Fills a circle in its tone's colour and hides it from accessibility, so the tone must be spoken
 * elsewhere.
 */
#include "VeltoConnect/look/Dot.h"

#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

ui::Node Dot::body() const {
    return ui::Circle().fill(toneColour(tone)).frame(size, size).accessibilityHidden();
}

}  // namespace velto::connect
