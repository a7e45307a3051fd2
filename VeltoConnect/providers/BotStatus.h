#pragma once
// Where a provider stands, as the agents' record and a pending recheck tell it.

#include <string_view>

#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

enum class BotStatus { checking, ready, needsSignIn, notInstalled, notSure, unreadable };

std::string_view name(BotStatus status);

// A provider's status from the agents' record and the recheck facts (a recheck ask awaits an answer, and
// has for over 10 s).
BotStatus botStatus(const ConnectState::Bot& bot, bool asking = false, bool askingLong = false);

}  // namespace velto::connect
