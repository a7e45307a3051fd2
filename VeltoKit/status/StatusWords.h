#pragma once
// The one status word of a hub state, a computer, a check and a bot, and the name a bot id is shown by.

#include <string>

#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/HubState.h"
#include "VeltoKit/status/Machine.h"

namespace velto::kit {
class BotID;
struct Bot;
}  // namespace velto::kit

namespace velto::kit::status {

// ok online, down offline, off off, resting resting, unknown unknown.
StatusWord status(HubState state);
StatusWord status(const Machine& machine);
// Off wins over gone, gone over the state.
StatusWord status(const Check& check);
// What the hub says of its availability, else whether it is online or asleep.
StatusWord status(const Bot& bot);

// "Hermes", "Claude", "Codex"; a bot from outside ("outside:Mail sorter") by its own name; any other
// id with its first character upper-cased.
std::string displayName(const BotID& id);

}  // namespace velto::kit::status
