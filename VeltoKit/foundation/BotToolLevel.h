#pragma once
// How freely bots may use a tool: without asking, asking first, or not at all; a word the client doesn't
// know is kept as it came. The one rule by which bot, connector and library tools read their levels.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class BotToolLevel {
public:
    enum class Case { allow, ask, off, unknown };

    static BotToolLevel allow() { return BotToolLevel(Case::allow, {}); }
    static BotToolLevel ask() { return BotToolLevel(Case::ask, {}); }
    static BotToolLevel off() { return BotToolLevel(Case::off, {}); }
    static BotToolLevel unknown(std::string text) { return BotToolLevel(Case::unknown, std::move(text)); }

    // Never fails: "allow", "ask" and "off" exactly (case matters), else unknown with the text.
    static BotToolLevel fromRaw(std::string_view text);
    // allow, ask, off; never unknown.
    static const std::vector<BotToolLevel>& all();

    Case kind() const { return case_; }
    std::string rawValue() const;
    std::string id() const { return rawValue(); }
    // "Allowed", "Ask first", "Off", "Unknown".
    std::string_view word() const;

    // One JSON text; anything else fails as the holding field's rule says.
    static BotToolLevel read(const platform::json::Val& v);

    bool operator==(const BotToolLevel&) const = default;

private:
    BotToolLevel(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::BotToolLevel> {
    size_t operator()(const velto::kit::BotToolLevel& level) const noexcept {
        size_t h = static_cast<size_t>(level.kind());
        if (level.kind() == velto::kit::BotToolLevel::Case::unknown) h = h * 31 + std::hash<std::string>{}(level.rawValue());
        return h;
    }
};
