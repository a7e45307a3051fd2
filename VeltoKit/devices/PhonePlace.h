#pragma once
// Where the phone app was when the user left it, in the form its setting keeps: "tab|pages|more|plus".

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

struct PhonePlace {
    std::string tab;
    std::string pages;
    std::optional<std::string> more;
    std::optional<std::string> plus;

    // The four joined by "|", an absent one empty. A bar inside a field doesn't survive the round.
    std::string saved() const;
    // Exactly four pieces, the first two not empty; else none.
    static std::optional<PhonePlace> fromSaved(std::optional<std::string_view> text);
    bool operator==(const PhonePlace&) const = default;
};

}  // namespace velto::kit
