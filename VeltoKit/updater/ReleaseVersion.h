#pragma once
// Release version texts: "1.2.3" (a fourth part 0 added) or a dated build "2026.11.9.0", and their order.

#include <array>
#include <optional>
#include <string_view>

namespace velto::kit {

struct ReleaseVersion {
    using Parts = std::array<int, 4>;

    // The four parts, or none when the text is no release version.
    static std::optional<Parts> parts(std::optional<std::string_view> text);
    static bool isVersion(std::optional<std::string_view> text) { return parts(text).has_value(); }
    // Negative when a comes before b, 0 for the same release, positive when a is newer; an unreadable
    // version sorts below every readable one.
    static int compare(std::optional<std::string_view> a, std::optional<std::string_view> b);
};

}  // namespace velto::kit
