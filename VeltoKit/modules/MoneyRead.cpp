#include "VeltoKit/modules/MoneyRead.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubClient.h"

namespace velto::kit {

asio::awaitable<platform::Result<MoneyReply, HubFailure>> money(HubClient& client) {
    auto body = co_await client.request("GET", "api/v1/money", {}, std::nullopt, platform::Duration(10));
    if (!body) co_return body.error();
    auto reply = platform::json::decode<MoneyReply>(platform::json::PaddedBytes(body.value()));
    if (!reply) co_return HubFailure(reply.error());
    co_return std::move(reply).value();
}

}  // namespace velto::kit
