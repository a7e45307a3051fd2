#pragma once
// The pages of the apps that share the kit, by the names their links use.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

struct ScreenPageInfo {
    std::string name;  // lower case, words joined by "-"
    bool mac = false;
    bool phone = false;

    bool operator==(const ScreenPageInfo&) const = default;
};

enum class ScreenApp { mac, phone };

std::optional<ScreenApp> screenAppFromRaw(std::string_view raw);
std::string rawValue(ScreenApp app);
// Whether the app has the page; "inbox" opens by name but neither app lists it.
bool has(ScreenApp app, const ScreenPageInfo& page);

namespace ScreenPages {

const std::vector<ScreenPageInfo>& all();
// Other names that lead to a page: "chats", "computers".
const std::map<std::string, std::string>& aliases();

// The page by its name or an alias, in any case.
std::optional<ScreenPageInfo> page(std::string_view named);
// Lower case, split at spaces and "-", empty pieces dropped, joined by "-".
std::string slug(std::string_view text);

}  // namespace ScreenPages
}  // namespace velto::kit
