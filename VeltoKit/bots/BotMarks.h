#pragma once
// The marks a bot may wear over its coloured orb: the symbol a look holds, a short name and the matching
// icon of the web icon set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct BotMarkChoice {
    std::string symbol;
    std::string name;
    std::string lucide;

    const std::string& id() const { return symbol; }
    static BotMarkChoice read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotMarkChoice&) const = default;
};

struct BotMarks {
    // A bot without a chosen mark: a plain coloured dot.
    static constexpr std::string_view plain = "circle.fill";
    // The sixteen marks, "Dot" first and "Blank" last.
    static const std::vector<BotMarkChoice>& all();
    // The mark with that symbol; none for none or an unknown symbol.
    static std::optional<BotMarkChoice> choice(const std::optional<std::string>& symbol);
    // The symbol to draw over the orb: none for none, the plain dot or an unknown symbol.
    static std::optional<std::string> drawn(const std::optional<std::string>& symbol);
};

}  // namespace velto::kit
