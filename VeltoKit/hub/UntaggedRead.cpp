#include "VeltoKit/hub/UntaggedRead.h"

#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/connection/HubErrorRules.h"

namespace velto::kit {

asio::awaitable<platform::Result<std::optional<std::string>, HubFailure>> untaggedRead(HubClient& client,
                                                                                      std::string path) {
    auto reply = co_await client.deliver(client.build("GET", path, {}, std::nullopt, platform::Duration(10)));
    if (!reply) co_return HubFailure(reply.error());
    auto& r = reply.value();
    if (r.response.status == 404) co_return std::optional<std::string>{};
    if (auto failure = checkStatus(&r.response, &r.body)) co_return HubFailure(*failure);
    co_return std::optional<std::string>(std::move(r.body));
}

}  // namespace velto::kit
