#pragma once
// The updater's three settings in the user defaults: the manifest's address (falling back to the one
// the bundle carries), the schedule, and the last look. Every read and write goes to the store.
// Any thread: it keeps nothing but the store, which guards itself.

#include <memory>
#include <optional>
#include <string>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/DateValue.h"
#include "VeltoKit/updater/UpdateRecords.h"

namespace velto::kit {

class UpdateSettings {
public:
    UpdateSettings(std::shared_ptr<platform::UserDefaults> defaults, std::optional<std::string> bundled)
        : defaults_(std::move(defaults)), bundled_(std::move(bundled)) {}

    const std::shared_ptr<platform::UserDefaults>& defaults() const { return defaults_; }
    const std::optional<std::string>& bundled() const { return bundled_; }

    // A stored empty text stays empty: the user cleared the address.
    std::string url() const;
    void setUrl(std::string_view text);
    // 0, 6, 12 or 168 as stored; anything else reads as 24.
    int64_t everyHours() const;
    void setEveryHours(int64_t hours);
    std::optional<platform::Date> lastCheck() const;
    void setLastCheck(std::optional<platform::Date> date);
    // The largest download a release may list, in bytes: a positive stored number, else 2 GiB.
    int64_t largestDownload() const;

private:
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::optional<std::string> bundled_;
};

namespace InstalledVersion {
// "CFBundleShortVersionString", untrimmed.
std::optional<std::string> of(const platform::BundleFacts& bundle);
// The bundle's default manifest address, trimmed; none when empty.
std::optional<std::string> address(const platform::BundleFacts& bundle);
}  // namespace InstalledVersion

namespace UpdateNotice {
// A dismissed version shows again only while the updater works on it.
bool shows(const std::optional<UpdateOffer>& offer, const std::optional<std::string>& dismissed, bool busy);
std::string details(std::string_view address, const std::optional<std::string>& installed,
                    std::optional<platform::Date> lastCheck);
}  // namespace UpdateNotice

}  // namespace velto::kit
