#pragma once
// What a status is like, for the colour it is shown in: healthy, in progress, needs the
// user, failed, or off/unknown.

#include <string_view>

namespace velto::connect {

enum class Tone { good, live, attention, bad, faint };

std::string_view name(Tone tone);

}  // namespace velto::connect
