/*
 * Lists the providers, picks a copy for one and tests one on a computer, as named hub actions.
 * Each call builds a JSON input and lets actionAs send it and decode the reply as a ProviderList,
 * so a caller can replace its whole list after any of them.
 */
#include "VeltoKit/hub/ProviderCalls.h"

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

asio::awaitable<platform::Result<ProviderList, HubFailure>> providerList(HubAPI& api) {
    co_return co_await api.actionAs<ProviderList>("provider.list", nlohmann::json::object());
}

asio::awaitable<platform::Result<ProviderList, HubFailure>> chooseProviderCopy(HubAPI& api, std::string provider,
                                                                               std::string copy) {
    platform::json::Ordered input;
    input["provider"] = std::move(provider);
    input["copy"] = std::move(copy);
    // Drawn anew on each call, so repeating the same choice still sends a different clientId.
    input["clientId"] = platform::Uuid::random().text();
    co_return co_await api.actionAs<ProviderList>("provider.choose", std::move(input));
}

asio::awaitable<platform::Result<ProviderList, HubFailure>> runProviderTest(HubAPI& api, std::string provider,
                                                                            std::string computer) {
    platform::json::Ordered input;
    input["provider"] = std::move(provider);
    input["computer"] = std::move(computer);
    co_return co_await api.actionAs<ProviderList>("provider.test", std::move(input), platform::Duration(90));
}

}  // namespace velto::kit
