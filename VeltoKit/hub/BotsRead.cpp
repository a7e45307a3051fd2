#include "VeltoKit/hub/BotsRead.h"

#include <string>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/ReadableRows.h"

namespace velto::kit {

asio::awaitable<platform::Result<std::vector<Bot>, HubFailure>> bots(HubAPI& api) {
    auto body = co_await api.request(HubAPI::Reading::kept, "GET", "api/v1/bots", {}, std::nullopt, std::nullopt);
    if (!body) co_return body.error();
    // A kept read always has a body; moved, it keeps its padding.
    const std::string text = std::move(body).value().value_or(std::string());
    co_return readableRows<Bot>(text, "bots", "bot(s)");
}

}  // namespace velto::kit
