#pragma once
// The application's one log: its bundle's identifier as subsystem ("Velto Connect" without one),
// category "login".

#include "Platform/log/Logger.h"

namespace velto::connect {

const platform::Logger& appLog();

}  // namespace velto::connect
