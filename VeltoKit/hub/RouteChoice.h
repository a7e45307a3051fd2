#pragma once
// The base address chosen for a request and the route header it carries.

#include <string>
#include <string_view>

#include "Platform/net/Url.h"
#include "VeltoKit/hub/AddressChoice.h"

namespace velto::kit {

struct RouteChoice {
    static constexpr std::string_view headerName = "Velto-Route";

    platform::Url url;
    // An away address chosen although a home-side address was a candidate.
    bool homeFailed = false;

    AddressChoice::Kind route() const { return AddressChoice::kind(url).value_or(AddressChoice::Kind::away); }
    std::string header() const { return header(route(), homeFailed); }
    static std::string header(AddressChoice::Kind kind, bool homeFailed) {
        std::string h(AddressChoice::word(kind));
        if (kind == AddressChoice::Kind::away && homeFailed) h += "; home-failed=1";
        return h;
    }
    bool operator==(const RouteChoice&) const = default;
};

}  // namespace velto::kit
