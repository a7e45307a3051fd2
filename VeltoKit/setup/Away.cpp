#include "VeltoKit/setup/Away.h"

namespace velto::kit {

const std::string& Away::tailscaleForPhone() {
    static const std::string address = "https://tailscale.com/download/ios";
    return address;
}

}  // namespace velto::kit
