/*
 * Reads an away job's output as one JSON object per line, and picks the button label for what a
 * step row needs. A piece that doesn't decode is skipped without stopping the lines after it.
 */
#include "VeltoKit/setup/AwayProgress.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit::setup {

using platform::json::Obj;

// Values are matched to fields by position, so this order must follow the struct's; swapping two
// strings would still compile.
AwayProgress AwayProgress::read(const Obj& o) {
    return AwayProgress{o.optional<std::string>("step"),    o.optional<std::string>("state"),
                        o.optional<std::string>("title"),   o.optional<std::string>("detail"),
                        o.optional<std::string>("need"),    o.optional<std::string>("open"),
                        o.optional<std::string>("address"), o.optional<std::string>("say"),
                        o.optional<bool>("done"),           o.optional<std::string>("text"),
                        o.optional<AwayStatus>("status")};
}

std::vector<AwayProgress> AwayProgress::lines(std::string_view text) {
    std::vector<AwayProgress> out;
    for (auto piece : platform::splitAtLineBreaks(text))
        if (auto line = platform::json::decode<AwayProgress>(piece)) out.push_back(std::move(line).value());
    return out;
}

std::optional<std::string_view> AwayStepRow::needButton(AwayKind kind) const {
    if (!need) return std::nullopt;
    if (*need == "install") {
        if (kind == AwayKind::tailscale) return "Get Tailscale";
        if (kind == AwayKind::cloudflare) return "Get cloudflared";
        return "Open";
    }
    if (*need == "sign-in") return "Sign In";
    if (*need == "https") return "Turn On HTTPS";
    // A host name is a need without a button, unlike an unfamiliar need, which falls through to
    // "Open".
    if (*need == "hostname") return std::nullopt;
    return "Open";
}

}  // namespace velto::kit::setup
