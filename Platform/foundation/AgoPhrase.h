#pragma once
// A count of how long ago in the platform's relative-date words ("2h ago", "2 hours ago", "in 2 minutes"),
// in the locale and style the caller's formatter was made with.

#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/TimeAgo.h"

U_NAMESPACE_BEGIN
class Locale;
class RelativeDateTimeFormatter;
U_NAMESPACE_END

namespace velto::platform {

// Numeric presentation; a moment ahead of now reads forward. None when the formatter fails.
std::optional<std::string> agoPhrase(const icu::RelativeDateTimeFormatter& format, const Ago& ago);

// The locale an age is worded in: the language of `words` alone. English words its narrow units by region
// ("12 min ago" in en_GB and en_DE, "12m ago" in en), and an age reads the same whatever the region.
icu::Locale agoLocale(const icu::Locale& words);

}  // namespace velto::platform
