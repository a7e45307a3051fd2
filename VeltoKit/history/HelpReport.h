#pragma once
// The help report: the hub's problem log as a text a person copies and pastes to whoever helps them.

#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/history/LogRead.h"

namespace velto::kit {

namespace HelpReport {
// Six heading lines, an empty line, then one line per log line ("(nothing logged)" for none). Each
// line's text has its secrets taken out: the report leaves the system.
std::string text(const LogRead& log, std::string_view screen, platform::Date now);
}  // namespace HelpReport

}  // namespace velto::kit
