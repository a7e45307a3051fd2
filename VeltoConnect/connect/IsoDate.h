#pragma once
// The application's reader of the ISO 8601 stamps in the connect folder's files and the set-up tool's
// lines; the records read their moments with it.

#include <optional>
#include <string_view>

#include "Platform/foundation/DateValue.h"

namespace velto::connect {

// The time an ISO 8601 stamp names (UTC, a numeric zone or Z), read first with fractional seconds and
// then without; none for no text or text that neither form reads.
std::optional<platform::Date> isoDate(std::optional<std::string_view> text);

}  // namespace velto::connect
