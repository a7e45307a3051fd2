/*
 * Fetches the status snapshot and the plan usage, handing failures back as a HubFailure.
 */
#include "VeltoKit/status/StatusReads.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/hub/UntaggedRead.h"

namespace velto::kit {

using platform::Result;

asio::awaitable<Result<status::Status, HubFailure>> status::status(HubAPI& api) {
    auto body = co_await untaggedRead(api, "api/v1/status");
    // The checks must keep this order: a failed read has no body to look at, and only a body that
    // is there can be decoded.
    if (!body) co_return body.error();
    if (!body.value()) co_return HubFailure(HubError::server(std::string(hubTooOldWords)));
    auto snapshot = platform::json::decode<status::Status>(platform::json::PaddedBytes(*body.value()));
    // Wraps the decoder's error so that callers handle one failure type.
    if (!snapshot) co_return HubFailure(snapshot.error());
    co_return std::move(snapshot).value();
}

asio::awaitable<Result<PlanUsage, HubFailure>> usage(HubAPI& api) {
    co_return co_await api.actionAs<PlanUsage>("usage.read", nlohmann::ordered_json::object());
}

}  // namespace velto::kit
