/*
 * Asks the hub to look at one computer, naming DeviceLook as the type its JSON reply is read into.
 */
#include "VeltoKit/computers/ComputerLook.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

DeviceLook DeviceLook::read(const platform::json::Obj& o) {
    DeviceLook look;
    look.state = o.lenient<SwitchState>("state", SwitchState::unknown);
    look.detail = o.lenient<std::string>("detail", "");
    look.machine = o.lenient<std::string>("machine", "");
    look.reading = o.lenient<DeviceReading>("reading");
    return look;
}

// The coroutine holds api by reference across the await, so api must outlive it; machine is taken
// by value and lives in the coroutine's frame.
asio::awaitable<platform::Result<DeviceLook, HubFailure>> lookAtComputer(HubAPI& api, std::string machine) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["machine"] = std::move(machine);
    co_return co_await api.actionAs<DeviceLook>("computer.look", std::move(input));
}

}  // namespace velto::kit
