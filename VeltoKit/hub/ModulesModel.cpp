/*
 * Supplies the hub's modules list to a reader that starts from the list saved on an earlier run,
 * or the built-in one, and then reads through the client. A successful read is written back to the
 * defaults as JSON text, which lastRead decodes at the next start. The gate is worked out from
 * whatever list the reader holds at the time of the call.
 */
#include "VeltoKit/hub/ModulesModel.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubCalls.h"

namespace velto::kit {

namespace {

std::shared_ptr<HubReader<HubModules>> madeReader(HubReaderContext context, platform::UserDefaults& defaults,
                                                  std::shared_ptr<HubAPI> client) {
    auto start = ModulesModel::lastRead(defaults);
    HubReader<HubModules>::Read read =
        [client = std::move(client), &defaults]() -> asio::awaitable<platform::Result<HubModules, HubFailure>> {
        // Without a client the read ends here as a failure, so the kept list isn't touched.
        if (!client) co_return HubFailure(HubError::notJoined());
        auto modules = co_await hubModules(*client);
        // A failed read leaves the stored list alone and is still returned to the reader.
        if (modules) {
            try {
                defaults.set(ModulesModel::lastReadKey, modules->toJson().dump());
            } catch (const nlohmann::json::exception&) {
                // Not kept: the next start begins from the list kept before.
            }
        }
        co_return modules;
    };
    return HubReader<HubModules>::make(context, ModulesModel::every, start ? std::move(*start) : HubModules::builtIn(),
                                       std::move(read));
}

}  // namespace

// Inside the initializer `list` names the parameter, which hides the member of the same name.
ModulesModel::ModulesModel(HubReaderContext context, platform::UserDefaults& defaults, std::shared_ptr<HubAPI> client,
                           std::shared_ptr<HubReader<HubModules>> list)
    : list(list ? std::move(list) : madeReader(context, defaults, std::move(client))) {}

std::optional<HubModules> ModulesModel::lastRead(const platform::UserDefaults& defaults) {
    auto stored = defaults.get(lastReadKey);
    if (!stored) return std::nullopt;
    // Kept as the JSON text, as data.
    std::string text = stored->is_string() ? stored->get<std::string>() : stored->dump();
    // Text that doesn't decode counts as no list, so madeReader falls back to the built-in one.
    auto modules = platform::json::decode<HubModules>(text);
    if (!modules) return std::nullopt;
    return std::move(modules).value();
}

ModuleGate ModulesModel::gate(const std::optional<HubSettings>& settings) const {
    return ModuleGate::make(list->value(), settings);
}

}  // namespace velto::kit
