#pragma once
// How long ago something happened, in the panel's words.

#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace velto::connect {

// How long ago `t` was, as narrow relative words in the language of `locale`, whatever its region
// ("just now" under 5 s, the future included). The age is cut down to whole seconds, minutes, hours or
// days first, so 150 s reads as two minutes, never as 150 seconds.
std::string agoText(platform::Date t, platform::Date now, const icu::Locale& locale);
// The same in the process's own language.
std::string agoText(platform::Date t, platform::Date now);

}  // namespace velto::connect
