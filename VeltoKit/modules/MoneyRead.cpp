/*
 * Asks the hub for the money reply and passes its result or failure on unchanged.
 */
#include "VeltoKit/modules/MoneyRead.h"

#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

asio::awaitable<platform::Result<MoneyReply, HubFailure>> money(HubAPI& api) {
    co_return co_await api.requestAs<MoneyReply>("GET", "api/v1/money", {}, std::nullopt, platform::Duration(10));
}

}  // namespace velto::kit
