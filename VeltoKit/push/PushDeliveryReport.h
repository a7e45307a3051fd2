#pragma once
// The hub's report of its alerts to phones: whether it can send at all, and per phone address the last
// delivery.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct PushDeliveryReport {
    struct Delivery {
        // Apple's HTTP answer; 0 when it couldn't be reached.
        std::int64_t status = 0;
        bool accepted = false;
        // Apple's reason name for a refusal; may be empty.
        std::string reason;
        platform::Date at;
        std::int64_t tries = 0;

        static Delivery read(const platform::json::Obj& o);
        bool operator==(const Delivery&) const = default;
    };
    struct Address {
        bool sandbox = false;
        std::optional<Delivery> delivery;

        static Address read(const platform::json::Obj& o);
        bool operator==(const Address&) const = default;
    };

    bool canSend = false;
    std::vector<Address> addresses;

    static PushDeliveryReport read(const platform::json::Obj& o);
    // The delivery to show: the latest of all addresses' last deliveries; on equal times the first in
    // address order.
    std::optional<Delivery> latest() const;
    bool operator==(const PushDeliveryReport&) const = default;
};

}  // namespace velto::kit
