#pragma once
// Rules shared by every screen of away-from-home access: typed addresses, step names and step rows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/setup/AwayProgress.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::kit::setup {

struct Away {
    // The domain under which Tailscale names the machines of a user's network.
    static constexpr std::string_view tailnetSuffix = ".ts.net";
    static constexpr std::string_view exampleAddress = "https://velto.example.com";
    static constexpr std::string_view exampleTailnetAddress = "https://velto-mac.tail1234.ts.net";

    // An away address (an origin outside this computer and the home network), or none.
    static std::optional<std::string> typed(std::string_view text);
    // Why the typed address can't be used for the kind, or none.
    static std::optional<std::string> problem(AwayKind kind, std::optional<std::string_view> text);
    // Host and port of an address, or the text itself.
    static std::string shown(std::string_view text);
    static std::string_view workingWord(AwayCheckState state, bool checked);
    static std::string title(AwayKind kind, std::string_view step);
    static std::vector<std::string_view> parts(AwayKind kind, AwaySource source, bool managed);
    static std::vector<AwayStepRow> startingRows(AwayKind kind);
    static std::vector<AwayStepRow> rows(const AwayStatus& status);
    static std::vector<AwayStepRow> apply(const AwayProgress& line, std::vector<AwayStepRow> rows);
    // Tailscale's page where a phone gets its app.
    static const std::string& tailscaleForPhone();
};

}  // namespace velto::kit::setup
