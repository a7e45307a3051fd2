#pragma once
// Reading the hub's push-delivery report: a capability apart from HubAPI, which HubClient has.

#include <optional>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/push/PushDeliveryReport.h"

namespace velto::kit {

class PushDeliveryReading {
public:
    virtual ~PushDeliveryReading() = default;
    virtual asio::awaitable<platform::Result<PushDeliveryReport, HubFailure>> pushDelivery() = 0;
};

// The report of a hub that can give one (its failures pass through); none, with nothing sent, from one
// that can't.
asio::awaitable<platform::Result<std::optional<PushDeliveryReport>, HubFailure>> pushDelivery(HubAPI& api);

}  // namespace velto::kit
