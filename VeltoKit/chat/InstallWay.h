#pragma once
// How this build came to the device, which decides only how the update advice is worded.

#include <filesystem>
#include <optional>
#include <string_view>

namespace velto::kit {

class InstallWay {
public:
    enum Case { testFlight, download };

    constexpr InstallWay(Case c) : case_(c) {}

    // Worked out anew on every call. The bundles built here name no store receipt, so: download.
    static InstallWay thisBuild();
    // With the bundle's receipt path: testFlight when a file is there (its contents are never read).
    static InstallWay thisBuild(const std::optional<std::filesystem::path>& receipt);

    constexpr Case kind() const { return case_; }
    std::string_view updateSentence() const;

    constexpr bool operator==(const InstallWay&) const = default;

private:
    Case case_;
};

}  // namespace velto::kit
