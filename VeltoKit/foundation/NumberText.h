#pragma once
// A number as the platform writes a floating-point value: the shortest decimal that reads back to the
// same number, with at least one digit after the point (1200 gives "1200.0", 86400.25 "86400.25"); very
// large or very small magnitudes switch to an exponent ("1e+16", "1e-05").

#include <string>

namespace velto::kit {

std::string numberText(double value);

}  // namespace velto::kit
