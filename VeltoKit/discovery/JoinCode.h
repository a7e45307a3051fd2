#pragma once
// Join codes as the hub shows them, and the hub addresses typed or carried beside them.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/net/Url.h"

namespace velto::kit {

struct JoinCode {
    // A-Z without I and O, then 2-9: 0, 1, I and O never occur in a code.
    static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static constexpr std::size_t length = 8;

    // "ABCD-EFGH" from a code typed in any case with any separators; none unless exactly eight of
    // `letters` are left.
    static std::optional<std::string> tidy(std::string_view text);
    // The form to show while a code is typed: capitals from `letters` only, at most eight, a dash after
    // the fourth once a fifth follows.
    static std::string shown(std::string_view text);
    // The origin of one typed or linked hub address. Without a scheme, a dotted public name gets
    // "https://"; numbers, ".local" names, single names and IPv6 get "http://".
    static std::optional<platform::Url> address(std::string_view text);
    // The scheme a host typed without one is read with.
    static std::string_view guessedScheme(std::string_view host);
};

}  // namespace velto::kit
