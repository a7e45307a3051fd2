/*
 * Turns the hub's delivery report into one line with a look, and tells from a provisioning profile
 * which push environment an app was signed for. The line comes from a chain of early returns that
 * ends at the latest delivery; a refusal takes its cause from a table of reasons. The profile
 * check cuts the XML property list out of the bytes around it and reads one entitlement. The
 * bundle check feeds it a file and turns an unknown answer into false.
 */
#include "VeltoKit/push/PushDeliveryWords.h"

#include <fstream>
#include <sstream>

#include "Platform/foundation/PropertyList.h"
#include "VeltoKit/foundation/MomentWords.h"

namespace velto::kit {

PushDeliveryWords PushDeliveryWords::make(const std::optional<PushDeliveryReport>& report, platform::Date now,
                                          const icu::Calendar& calendar) {
    if (!report) return {"Can't tell yet", Look::idle};
    if (!report->canSend) return {"Velto can't send alerts: Apple access isn't set up", Look::bad};
    if (report->addresses.empty()) return {"This phone isn't on Velto's list yet", Look::idle};
    auto latest = report->latest();
    if (!latest) return {"Not tested yet", Look::idle};
    std::string when = momentWords(latest->at, now, calendar);
    // Drops just a leading "Today ", six characters: "Today 9:41" would become "9:41", while a
    // text with another start stays whole.
    if (when.rfind("Today ", 0) == 0) when.erase(0, 6);
    if (latest->accepted) return {"Apple took the last one \u00B7 " + when, Look::good};
    return {"Apple refused the last one \u00B7 " + when + ": " + reasonWords(*latest), Look::bad};
}

// A listed reason beats the status. Otherwise a 503 reads "Apple had trouble" even if it names a
// reason, a 400 with an unlisted reason shows that reason as it stands, and a 404 without one
// gives "Apple said 404".
std::string PushDeliveryWords::reasonWords(const PushDeliveryReport::Delivery& delivery) {
    struct Row {
        std::initializer_list<std::string_view> reasons;
        const char* words;
    };
    static const Row table[] = {
        {{"BadDeviceToken"}, "this phone's address doesn't match this build"},
        {{"DeviceTokenNotForTopic"}, "this address belongs to another app"},
        {{"Unregistered", "ExpiredToken"}, "this phone's address has expired"},
        {{"InvalidProviderToken", "MissingProviderToken", "ExpiredProviderToken"}, "Apple turned away Velto's access"},
        {{"TooManyRequests", "TooManyProviderTokenUpdates"}, "too many at once"},
        {{"PayloadTooLarge"}, "the alert was too big"},
        {{"BadTopic", "TopicDisallowed", "MissingTopic"}, "it named the wrong app"},
    };
    for (const auto& row : table)
        for (auto reason : row.reasons)
            if (reason == delivery.reason) return row.words;
    if (delivery.status == 0) return "Apple couldn't be reached";
    if (delivery.status >= 500) return "Apple had trouble";
    if (!delivery.reason.empty()) return delivery.reason;
    return "Apple said " + std::to_string(delivery.status);
}

std::optional<bool> PushEnvironment::isSandbox(std::string_view profile) {
    // A signed profile wraps its property list in other bytes.
    std::size_t start = profile.find("<?xml");
    if (start == std::string_view::npos) start = profile.find("<plist");
    if (start == std::string_view::npos) return std::nullopt;
    constexpr std::string_view close = "</plist>";
    std::size_t end = profile.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    // `end` is where the closing tag begins, so its 8 characters are added to keep it: start 60
    // and end 1000 cut 948 bytes.
    auto list = platform::readPropertyList(profile.substr(start, end + close.size() - start));
    if (!list || !list->dictionary()) return std::nullopt;
    const platform::PropertyList* entitlements = list->find("Entitlements");
    if (!entitlements || !entitlements->dictionary()) return std::nullopt;
    const platform::PropertyList* environment = entitlements->find("aps-environment");
    if (!environment || !environment->string()) return std::nullopt;
    return *environment->string() == "development";
}

bool PushEnvironment::isSandboxBundle(const std::filesystem::path& bundle) {
    auto path = bundle / "Contents" / "Resources" / "embedded.mobileprovision";
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // The size is checked first because the whole file is then read into memory. A missing file
    // sets `error` instead of throwing.
    if (error || size > platform::PropertyList::largestFile) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return isSandbox(bytes.str()).value_or(false);
}

}  // namespace velto::kit
