#pragma once
// How long ago something happened, in the panel's words.

#include <string>

#include <unicode/locid.h>

#include "Platform/foundation/DateValue.h"

namespace velto::connect {

// How long ago `t` was, as narrow relative words in the language of `locale`, whatever its region
// ("just now" under 5 s, the future included). The age is cut down to whole seconds, minutes, hours or
// days first, so 150 s reads as two minutes, never as 150 seconds.
std::string agoText(platform::Date t, platform::Date now, const icu::Locale& locale = icu::Locale::getDefault());

}  // namespace velto::connect
