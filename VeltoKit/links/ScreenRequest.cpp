/*
 * Reads the options of a checked link and writes both back as one URL. The options sit in a sorted
 * map, so view() and url() list them in the same order every time.
 */
#include "VeltoKit/links/ScreenRequest.h"

#include "Platform/foundation/PercentEncoding.h"
#include "VeltoKit/links/LinkText.h"

namespace velto::kit {

std::optional<std::string> ScreenRequest::operator[](std::string_view name) const {
    auto found = options.find(std::string(name));
    if (found == options.end()) return std::nullopt;
    return found->second;
}

// A missing option compares unequal to "1", so it reads as off.
bool ScreenRequest::flag(std::string_view name) const { return (*this)[name] == "1"; }

std::vector<std::string> ScreenRequest::view() const {
    std::vector<std::string> out;
    for (const auto& [name, value] : options) out.push_back(name + ":" + value);
    return out;
}

std::optional<std::string> ScreenRequest::url() const {
    auto text = link.url();
    if (!text || options.empty()) return text;
    // A new chat with a project already has a "?", so its first option is joined with "&".
    char joiner = text->find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : options) {
        *text += joiner;
        *text += platform::percentEncoded(name) + "=" + platform::percentEncoded(value);
        joiner = '&';
    }
    return text;
}

}  // namespace velto::kit
