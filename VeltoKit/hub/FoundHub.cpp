#include "VeltoKit/hub/FoundHub.h"

#include <cctype>
#include <charconv>

namespace velto::kit {

std::optional<FoundHub> FoundHub::from(const std::string& name, const std::map<std::string, std::string>& record) {
    auto id = record.find("id");
    if (id == record.end() || id->second.empty()) return std::nullopt;
    auto host = record.find("host");
    if (host == record.end()) return std::nullopt;
    auto portText = record.find("port");
    if (portText == record.end() || portText->second.empty()) return std::nullopt;
    std::string_view p = portText->second;
    bool negative = false;
    if (p.front() == '+' || p.front() == '-') {
        negative = p.front() == '-';
        p.remove_prefix(1);
    }
    long port = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
    if (p.empty() || ec != std::errc() || end != p.data() + p.size()) return std::nullopt;
    if (negative) port = -port;
    if (port < 1 || port > 65535) return std::nullopt;
    const auto& h = host->second;
    if (h.empty() || !std::isalnum(static_cast<unsigned char>(h.front()))) return std::nullopt;
    for (unsigned char c : h)
        if (c > 127 || !(std::isalnum(c) || c == '.' || c == '-')) return std::nullopt;
    auto url = platform::Url::parse("http://" + h + ":" + std::to_string(port));
    if (!url) return std::nullopt;
    return FoundHub{id->second, name, *url};
}

}  // namespace velto::kit
