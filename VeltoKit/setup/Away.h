#pragma once
// Rules shared by every screen of away-from-home access.

#include <string>

namespace velto::kit {

struct Away {
    // Tailscale's page where a phone gets its app.
    static const std::string& tailscaleForPhone();
};

}  // namespace velto::kit
