#pragma once
// The ISO 8601 texts of instants: the hub's times read and written. The value itself is DateValue.h.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

// ISO 8601 texts of hub times.
namespace iso8601 {

// The strict fast form: YYYY-MM-DDTHH:MM:SS[.fraction]Z at fixed byte positions.
std::optional<Date> fast(std::string_view text);
// The general extended form with a fraction of seconds (required), Z or a numeric offset.
std::optional<Date> withFraction(std::string_view text);
// The general extended form without a fraction, Z or a numeric offset.
std::optional<Date> withoutFraction(std::string_view text);

// UTC text with milliseconds: 2024-05-01T10:20:30.123Z.
std::string writeMillis(Date d);
// UTC text in whole seconds: 2024-05-01T10:20:30Z.
std::string writeSeconds(Date d);

}  // namespace iso8601
}  // namespace velto::platform
