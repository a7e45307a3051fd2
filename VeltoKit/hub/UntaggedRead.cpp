/*
 * Hands back the optional body from HubAPI::request unchanged, so a caller can tell a missing
 * route from an empty reply.
 */
#include "VeltoKit/hub/UntaggedRead.h"

#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

asio::awaitable<platform::Result<std::optional<std::string>, HubFailure>> untaggedRead(HubAPI& api, std::string path) {
    co_return co_await api.request(HubAPI::Reading::fresh, "GET", std::move(path), {}, std::nullopt,
                                   platform::Duration(10));
}

}  // namespace velto::kit
