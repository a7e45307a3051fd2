/*
 * Checks an announced record field by field and only then joins host and port into an http
 * address.
 */
#include "VeltoKit/hub/FoundHub.h"

#include <charconv>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {

std::optional<FoundHub> FoundHub::from(const std::string& name, const std::map<std::string, std::string>& record) {
    auto id = record.find("id");
    if (id == record.end() || id->second.empty()) return std::nullopt;
    auto host = record.find("host");
    if (host == record.end()) return std::nullopt;
    auto portText = record.find("port");
    if (portText == record.end() || portText->second.empty()) return std::nullopt;
    // Text that reads as no integer becomes 0 and fails the same range check as "70000".
    const auto port = platform::readInteger(portText->second).value_or(0);
    if (port < 1 || port > 65535) return std::nullopt;
    const auto& h = host->second;
    if (h.empty() || !platform::isAsciiLetterOrDigit(h.front())) return std::nullopt;
    // Letters, digits, dots and hyphens alone: a host such as "a:80/x" could otherwise bring its
    // own port or path.
    for (char c : h)
        if (!(platform::isAsciiLetterOrDigit(c) || c == '.' || c == '-')) return std::nullopt;
    auto url = platform::Url::parse("http://" + h + ":" + std::to_string(port));
    if (!url) return std::nullopt;
    return FoundHub{id->second, name, *url};
}

}  // namespace velto::kit
