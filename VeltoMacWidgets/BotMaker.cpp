/*
 * Makes greeting states equal only when alternative and text both match.
 */
#include "VeltoMacWidgets/BotMaker.h"

namespace velto::widgets {

bool BotHelloState::operator==(const BotHelloState& other) const { return value == other.value; }

}  // namespace velto::widgets
