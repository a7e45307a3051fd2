/*
 * Wraps the two tool level actions of the hub, each sending a JSON input and awaiting a typed
 * reply.
 */
#include "VeltoKit/bots/BotToolCalls.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

asio::awaitable<platform::Result<BotTools, HubFailure>> botTools(HubAPI& api) {
    co_return co_await api.actionAs<BotTools>("tool.level.list", platform::json::Ordered::object());
}

// The texts are taken by value so they live in the coroutine while it waits. The hub is only
// referenced and must outlive the call.
asio::awaitable<platform::Result<BotTool, HubFailure>> setBotTool(HubAPI& api, std::string action, BotToolLevel level,
                                                                  std::optional<std::string> bot, std::string clientId) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["action"] = std::move(action);
    input["level"] = level.rawValue();
    platform::json::putOptional(input, "bot", bot);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<BotTool>("tool.level.save", std::move(input));
}

}  // namespace velto::kit
