#pragma once
// A number as the platform writes a floating-point value: the shortest decimal that reads back to the
// same number, with at least one digit after the point (1200 gives "1200.0", 86400.25 "86400.25"); very
// large or very small magnitudes switch to an exponent ("1e+16", "1e-05").

#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

std::string numberText(double value);

// Seconds since 1970 of a moment (0 for none) as the shortest fixed decimal that reads back the same, with
// at least one digit after the point: "0.0", "86400.25". Identities of timed entries are made with it.
std::string secondsText(const std::optional<platform::Date>& at);

}  // namespace velto::kit
