#pragma once
// Small word helpers of the panel: reading the stamps of the connect folder's files and saying how old
// something is.

#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>

#include "Platform/foundation/DateValue.h"

namespace velto::connect {

// The time an ISO 8601 stamp names (UTC, a numeric zone or Z), read first with fractional seconds and
// then without; none for no text or text that neither form reads.
std::optional<platform::Date> isoDate(std::optional<std::string_view> text);

// How long ago `t` was, as narrow relative words in the language of `locale`, whatever its region
// ("just now" under 5 s, the future included). The age is cut down to whole seconds, minutes, hours or
// days first, so 150 s reads as two minutes, never as 150 seconds.
std::string agoText(platform::Date t, platform::Date now, const icu::Locale& locale = icu::Locale::getDefault());

}  // namespace velto::connect
