#pragma once
// The provider behind a bot: an open set of words that keeps unfamiliar ones as they came.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

class BotID {
public:
    enum class Case { hermes, claude, codex, unknown };

    static BotID hermes() { return BotID(Case::hermes, {}); }
    static BotID claude() { return BotID(Case::claude, {}); }
    static BotID codex() { return BotID(Case::codex, {}); }
    static BotID unknown(std::string text) { return BotID(Case::unknown, std::move(text)); }

    // Never fails: an exact, case-sensitive match of a known word, else unknown with the text.
    static BotID fromRaw(std::string_view text);
    static const std::vector<BotID>& allCases();  // hermes, claude, codex

    Case kind() const { return case_; }
    std::string rawValue() const;
    std::string id() const { return rawValue(); }

    // A single JSON text; anything else fails as the holding field's rule says.
    static BotID read(const platform::json::Val& v);

    bool operator==(const BotID&) const = default;
    // By wire name, so bots can key ordered maps (settings picked per bot).
    bool operator<(const BotID& other) const { return rawValue() < other.rawValue(); }

private:
    BotID(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;  // only for unknown
};

}  // namespace velto::kit

// Feeds the case's position and, for unknown, the text.
template <>
struct std::hash<velto::kit::BotID> {
    size_t operator()(const velto::kit::BotID& id) const noexcept {
        size_t h = static_cast<size_t>(id.kind());
        if (id.kind() == velto::kit::BotID::Case::unknown) h = h * 31 + std::hash<std::string>{}(id.rawValue());
        return h;
    }
};
