/*
 * Finds the hub's name for this computer in three steps: environment to folder, folder to the
 * bytes of "state.json", bytes to the `machine` entry.
 */
#include "VeltoKit/devices/ThisComputer.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::kit {

std::optional<std::string> ThisComputer::name(const platform::Environment& environment) {
    return name(connectFolder(environment));
}

std::optional<std::string> ThisComputer::name(const std::filesystem::path& folder) {
    auto bytes = platform::readFile(folder / "state.json", largestState);
    if (!bytes) return std::nullopt;
    return machineIn(*bytes);
}

std::optional<std::string> ThisComputer::machineIn(const std::string& stateBytes) {
    auto machine = platform::json::decodeWith<std::optional<std::string>>(
        platform::json::PaddedBytes(stateBytes),
        [](const platform::json::Obj& o) { return o.optional<std::string>("machine"); });
    // The outer value is unset when decoding failed, the inner one when there is no entry; both
    // are tested before the text is looked at.
    if (!machine || !machine.value() || machine.value()->empty()) return std::nullopt;
    return *machine.value();
}

}  // namespace velto::kit
