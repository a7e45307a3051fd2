#include "VeltoKit/setup/Away.h"

#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit {

const std::string& Away::tailscaleForPhone() {
    static const std::string address(ConnectionState::tailscaleForPhone);
    return address;
}

}  // namespace velto::kit
