#pragma once
// Hub calls of the providers, as free functions over any HubAPI; each gives the hub's provider list.

#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/providers/Provider.h"

namespace velto::kit {

class HubAPI;

// "provider.list" with an empty object.
asio::awaitable<platform::Result<ProviderList, HubFailure>> providerList(HubAPI& api);
// "provider.choose" with the provider, the copy's raw value and a new client id on every call.
asio::awaitable<platform::Result<ProviderList, HubFailure>> chooseProviderCopy(HubAPI& api, std::string provider,
                                                                               std::string copy);
// "provider.test" on one computer, with 90 s to answer.
asio::awaitable<platform::Result<ProviderList, HubFailure>> runProviderTest(HubAPI& api, std::string provider,
                                                                            std::string computer);

}  // namespace velto::kit
