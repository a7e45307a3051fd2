/*
 * Swaps in a new raw read and derives again only the parts whose source differs. The flags compare
 * old with new, so they are worked out before the move replaces the old read.
 */
#include "VeltoConnect/connect/FolderReading.h"

namespace velto::connect {

void FolderReading::apply(ConnectFileBytes bytes) {
    if (bytes == bytes_) return;
    const bool stateChanged = bytes.state != bytes_.state || bytes.stateThere != bytes_.stateThere;
    const bool sharesChanged = bytes.shares != bytes_.shares;
    // The stamp counts too: when an unreadable usage file appears, `usage` is none before and
    // after, yet the unreadable flag must change.
    const bool usageChanged = bytes.usage != bytes_.usage ||
                              bytes.stamps.contains(ConnectFileBytes::usageName) != bytes_.stamps.contains(ConnectFileBytes::usageName);
    bytes_ = std::move(bytes);
    if (stateChanged) assign(reading_, bytes_.reading());
    if (sharesChanged) {
        auto names = sharesOff(bytes_.shares);
        assign(off_, std::set<std::string>(names.begin(), names.end()));
    }
    if (usageChanged) {
        std::optional<UsageFile> usage;
        if (bytes_.usage)
            if (auto file = UsageFile::decode(*bytes_.usage)) usage = std::move(file).value();
        assign(usageUnreadable_, !usage && bytes_.stamps.contains(ConnectFileBytes::usageName));
        assign(usage_, std::move(usage));
    }
}

}  // namespace velto::connect
