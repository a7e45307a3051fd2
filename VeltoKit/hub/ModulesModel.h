#pragma once
// The hub's modules list as screens read it: kept current while watched, and remembered in the kit's
// user defaults so that the next start knows it before the hub answers.

#include <memory>
#include <optional>
#include <string_view>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/HubSettings.h"
#include "VeltoKit/foundation/Modules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"

namespace velto::kit {

// Main loop only.
class ModulesModel {
public:
    static constexpr std::string_view lastReadKey = "modules.lastRead";
    static constexpr platform::Duration every{300};

    // A reader given in `list` is used as it is. Otherwise one is made that starts from the list kept in
    // `defaults` (the built-in list when there is none or it doesn't read), reads through `client`
    // (failing as not joined without one) and keeps each list it reads. `defaults` outlives the reader.
    ModulesModel(HubReaderContext context, platform::UserDefaults& defaults, std::shared_ptr<HubAPI> client,
                 std::shared_ptr<HubReader<HubModules>> list = nullptr);

    // The gate of the list held now and the given settings.
    ModuleGate gate(const std::optional<HubSettings>& settings) const;

    const std::shared_ptr<HubReader<HubModules>> list;

    // The list kept in `defaults`, when there is one that reads.
    static std::optional<HubModules> lastRead(const platform::UserDefaults& defaults);
};

}  // namespace velto::kit
