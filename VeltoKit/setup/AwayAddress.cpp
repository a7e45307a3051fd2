// The rules for addresses the user types for away access; apart from the step rules because they
// classify addresses with the hub library's address choice.

#include <algorithm>

#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/AddressChoice.h"
#include "VeltoKit/setup/Away.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit::setup {

using platform::Url;

namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Gives the origin's own text, not what was typed. None covers empty, unreadable and home or local
// addresses alike.
std::optional<std::string> Away::typed(std::string_view text) {
    auto trimmed = std::string(platform::trimWhitespace(text));
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.find("://") == std::string::npos) trimmed = "https://" + trimmed;
    auto url = Url::parse(trimmed);
    if (!url) return std::nullopt;
    auto origin = AddressChoice::origin(*url);
    if (!origin || AddressChoice::kind(*origin) != AddressChoice::Kind::away) return std::nullopt;
    return origin->text();
}

// The checks run from general to specific, and the first that fails gives the sentence. Off needs
// no address, so it passes before the text is looked at.
std::optional<std::string> Away::problem(AwayKind kind, std::optional<std::string_view> text) {
    if (kind == AwayKind::off) return std::nullopt;
    auto address = text ? typed(*text) : std::nullopt;
    if (!address)
        return "Give a web address outside your home network, like " + std::string(exampleAddress) + ".";
    if (!address->starts_with("https://"))
        return "Phones only use an away address with https, like " + std::string(exampleAddress) + ".";
    if (kind != AwayKind::tailscale) return std::nullopt;
    auto url = Url::parse(*address);
    // The suffix starts with a dot, so "velto-mac.tail1234.ts.net" passes while a host such as
    // "myts.net" doesn't.
    if (!url || url->host().empty() || !endsWith(platform::asciiLowercased(url->host()), tailnetSuffix))
        return "A Tailscale address ends in " + std::string(tailnetSuffix) + ", like " +
               std::string(exampleTailnetAddress) + ".";
    return std::nullopt;
}

}  // namespace velto::kit::setup
