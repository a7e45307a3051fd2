#pragma once
// Which command signs a provider in on this computer: the hub's, the one the agents wrote into
// state.json for the provider's own folder, or none because that folder isn't known.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::kit {

namespace ProviderSignInCommand {

struct Choice {
    // A command to run; none means the provider's own folder isn't known, so no command can be given.
    std::optional<std::string> run;

    static Choice runCommand(std::string command) { return Choice{std::move(command)}; }
    static Choice folderUnknown() { return Choice{}; }
    bool isFolderUnknown() const { return !run; }
    bool operator==(const Choice&) const = default;
};

// state.json in the connect folder; nothing is read.
std::string stateFile(const VeltoPlaces& places);

// Never fails: a state that can't be read counts as none.
Choice choose(std::string_view provider, bool usesOwnCopy, const std::string& hubCommand,
              const std::optional<std::string>& state);

}  // namespace ProviderSignInCommand

}  // namespace velto::kit
