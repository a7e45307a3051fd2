#pragma once
// Text order: canonical composition first, then Unicode scalar values, so that "é" written as one
// code point or as e and an accent sorts the same.

#include <string>
#include <string_view>

namespace velto::platform {

// The text in canonical composition (NFC); text that isn't valid UTF-8 comes back as it is.
std::string composed(std::string_view text);

// Below 0 when a comes first, 0 when both compose to the same text.
int compareText(std::string_view a, std::string_view b);

}  // namespace velto::platform
