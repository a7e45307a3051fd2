/*
 * Builds, reads and writes a group start; the title is cleaned only in the two-argument
 * constructor, which read bypasses by assigning the fields directly.
 */
#include "VeltoKit/foundation/GroupStart.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

GroupStart::GroupStart(std::vector<BotID> bots_, std::optional<std::string> title_) : bots(std::move(bots_)) {
    if (title_) {
        // A title of "  Trip " becomes "Trip", while one of blanks alone leaves the member unset,
        // so the group equals one made without a title.
        std::string t(platform::trimWhitespace(*title_));
        if (!t.empty()) title = std::move(t);
    }
}

std::optional<BotID> GroupStart::lead() const {
    if (bots.empty()) return std::nullopt;
    return bots.front();
}

GroupStart GroupStart::read(const Obj& o) {
    GroupStart g;
    g.bots = o.required<std::vector<BotID>>("bots");
    g.title = o.optional<std::string>("title");
    return g;
}

Ordered GroupStart::toJson() const {
    Ordered out = Ordered::object();
    Ordered list = Ordered::array();
    for (const auto& b : bots) list.push_back(b.rawValue());
    out["bots"] = std::move(list);
    platform::json::putOptional(out, "title", title);
    return out;
}

}  // namespace velto::kit
