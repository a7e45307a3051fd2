/*
 * Picks the sentence that tells the user where to update, from whether a receipt file exists.
 */
#include "VeltoKit/chat/InstallWay.h"

#include <system_error>

namespace velto::kit {

InstallWay InstallWay::thisBuild() { return thisBuild(std::nullopt); }

InstallWay InstallWay::thisBuild(const std::optional<std::filesystem::path>& receipt) {
    if (!receipt) return download;
    // With an error code `exists` doesn't throw, and a path that can't be checked counts as
    // missing, so as download.
    std::error_code ec;
    return std::filesystem::exists(*receipt, ec) ? testFlight : download;
}

std::string_view InstallWay::updateSentence() const {
    switch (case_) {
        case testFlight: return "This app is too old for your Velto, so update it from TestFlight.";
        case download: return "This app is too old for your Velto, so update it from Velto Connect in the menu bar.";
    }
    return {};
}

}  // namespace velto::kit
