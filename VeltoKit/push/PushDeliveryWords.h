#pragma once
// The one line a settings screen shows for the hub's push-delivery report, and the check whether an
// app was built for the development (sandbox) push environment.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/calendar.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/push/PushDeliveryReport.h"

namespace velto::kit {

struct PushDeliveryWords {
    enum class Look { good, bad, idle };

    std::string words;
    Look look = Look::idle;

    // No report (a hub that can't tell) reads "Can't tell yet".
    static PushDeliveryWords make(const std::optional<PushDeliveryReport>& report, platform::Date now,
                                  const icu::Calendar& calendar);
    // Plain words for a refused delivery, by Apple's reason, else by its status.
    static std::string reasonWords(const PushDeliveryReport::Delivery& delivery);

    bool operator==(const PushDeliveryWords&) const = default;
};

namespace PushEnvironment {
// From a provisioning profile's bytes: whether its "aps-environment" entitlement is "development";
// none when the bytes hold no readable property list with that entitlement.
std::optional<bool> isSandbox(std::string_view profile);
// From an application bundle: its embedded profile ("embedded.mobileprovision" among its resources)
// says development; false when there is none or it can't be read.
bool isSandboxBundle(const std::filesystem::path& bundle);
}  // namespace PushEnvironment

}  // namespace velto::kit
