/*
 * Finds the report through a cross-cast from HubAPI to PushDeliveryReading, so a hub without that
 * interface gives an empty optional rather than a failure.
 */
#include "VeltoKit/hub/PushDeliveryReading.h"

namespace velto::kit {

asio::awaitable<platform::Result<std::optional<PushDeliveryReport>, HubFailure>> pushDelivery(HubAPI& api) {
    auto* reading = dynamic_cast<PushDeliveryReading*>(&api);
    if (!reading) co_return std::optional<PushDeliveryReport>();
    auto report = co_await reading->pushDelivery();
    if (!report) co_return report.error();
    co_return std::optional<PushDeliveryReport>(std::move(report).value());
}

}  // namespace velto::kit
