/*
 * Reads a report on push sending, with its addresses and the last delivery each may have, and
 * picks the newest delivery among them.
 */
#include "VeltoKit/push/PushDeliveryReport.h"

#include "Platform/foundation/Json.h"
namespace velto::kit {

using platform::json::Obj;

PushDeliveryReport::Delivery PushDeliveryReport::Delivery::read(const Obj& o) {
    return Delivery{o.required<std::int64_t>("status"), o.required<bool>("accepted"), o.required<std::string>("reason"),
                    o.required<platform::Date>("at"), o.required<std::int64_t>("tries")};
}

PushDeliveryReport::Address PushDeliveryReport::Address::read(const Obj& o) {
    return Address{o.required<bool>("sandbox"), o.optional<Delivery>("delivery")};
}

PushDeliveryReport PushDeliveryReport::read(const Obj& o) {
    return PushDeliveryReport{o.required<bool>("canSend"), o.required<std::vector<Address>>("addresses")};
}

std::optional<PushDeliveryReport::Delivery> PushDeliveryReport::latest() const {
    std::optional<Delivery> best;
    // Addresses without a delivery are skipped, and if none has one the result is empty. The
    // comparison is strict, so of two deliveries at the same time the one listed first is kept.
    for (const auto& address : addresses)
        if (address.delivery && (!best || address.delivery->at > best->at)) best = address.delivery;
    return best;
}

}  // namespace velto::kit
