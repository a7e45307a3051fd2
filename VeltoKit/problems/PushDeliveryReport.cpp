/*
 * Builds a push delivery report from a JSON object, top down: the report reads its addresses, and
 * an address reads its delivery. Only the delivery may be absent; the other fields are read as
 * required.
 */
#include "VeltoKit/problems/PushDeliveryReport.h"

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

}  // namespace velto::kit
