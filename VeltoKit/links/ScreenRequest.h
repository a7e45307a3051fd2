#pragma once
// A read deep link with its checked options.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/links/ScreenLink.h"

namespace velto::kit {

class ScreenRequest {
public:
    ScreenRequest(ScreenLink link, std::map<std::string, std::string> options)
        : link(std::move(link)), options(std::move(options)) {}

    ScreenLink link;
    // Flags as "1", listed values lower case, free text as given.
    std::map<std::string, std::string> options;

    std::optional<std::string> operator[](std::string_view name) const;
    bool flag(std::string_view name) const;
    // "name:value" per option, by name.
    std::vector<std::string> view() const;
    // The link's URL with the options as query items after its own, by name.
    std::optional<std::string> url() const;

    bool operator==(const ScreenRequest&) const = default;
};

}  // namespace velto::kit
