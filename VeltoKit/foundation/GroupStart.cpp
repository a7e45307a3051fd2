#include "VeltoKit/foundation/GroupStart.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {

// White space and line breaks in Unicode's sense (U+00A0, U+2028 and their kind too).
std::string trimmedWhiteSpace(const std::string& text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t before = end;
        UChar32 c;
        U8_PREV(s, start, before, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = before;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace

GroupStart::GroupStart(std::vector<BotID> bots_, std::optional<std::string> title_) : bots(std::move(bots_)) {
    if (title_) {
        auto t = trimmedWhiteSpace(*title_);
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
