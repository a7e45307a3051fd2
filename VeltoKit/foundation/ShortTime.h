#pragma once
// A time of day in the locale's short style, as the connection notices show "as of" times.

#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Locale;
class TimeZone;
U_NAMESPACE_END

namespace velto::kit {

// The narrow no-break space ICU puts before AM/PM becomes a plain space. No zone: the default one.
std::string shortTime(platform::Date at, const icu::Locale& locale, const icu::TimeZone* zone = nullptr);
// In the default locale and zone.
std::string shortTime(platform::Date at);

}  // namespace velto::kit
