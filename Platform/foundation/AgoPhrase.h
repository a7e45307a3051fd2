#pragma once
// A count of how long ago in the platform's relative-date words ("2h ago", "2 hours ago", "in 2 minutes"),
// in the locale and style the caller's formatter was made with.

#include <optional>
#include <string>

#include <unicode/uversion.h>

#include "Platform/foundation/TimeAgo.h"

U_NAMESPACE_BEGIN
class RelativeDateTimeFormatter;
U_NAMESPACE_END

namespace velto::platform {

// Numeric presentation; a moment ahead of now reads forward. None when the formatter fails.
std::optional<std::string> agoPhrase(const icu::RelativeDateTimeFormatter& format, const Ago& ago);

}  // namespace velto::platform
