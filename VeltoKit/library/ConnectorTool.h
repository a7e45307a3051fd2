#pragma once
// One tool of a home-library connector with its level for every bot and the bots' own levels; with the
// short name, the levels a user may pick and the line of bots whose level differs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotToolLevel.h"

namespace velto::kit {

struct ConnectorTool {
    struct Own {
        std::string bot;  // the bot's id
        BotToolLevel level = BotToolLevel::ask();

        // Both keys required.
        static Own read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const Own&) const = default;
    };

    std::string name;  // often the connector's name, a slash and the tool's own name
    std::string title;
    std::string description;
    std::string risk = "change";  // "risky" and "change" are the words that matter
    BotToolLevel level = BotToolLevel::ask();
    bool canAllow = true;
    std::vector<Own> bots;

    const std::string& id() const { return name; }
    // The name without its connector part.
    std::string shortName() const;
    // allow, ask, off; without allow when it can't be allowed.
    std::vector<BotToolLevel> choices() const;
    // "b2: Off, b3: Unknown": the bots whose own level differs from the tool's; none when no bot's does.
    std::optional<std::string> exceptions() const;

    // Only "name" required; "canAllow" missing is false for a "risky" tool.
    static ConnectorTool read(const platform::json::Obj& o);
    // Every key, the level as its raw text (an unknown one as it came).
    platform::json::Ordered toJson() const;
    bool operator==(const ConnectorTool&) const = default;
};

namespace library {

// The text after the first piece: split at the separator into at most two pieces, empty ones dropped, and
// take the last ("a/b/c" gives "b/c", "/x" gives "x"); a text with no piece at all is returned as it is.
std::string afterFirstPiece(std::string_view text, char separator);

// "2 Allowed · 1 Off": the counts in the order allow, ask, off, zero counts left out; empty when all are 0.
std::string levelCountWords(std::size_t allow, std::size_t ask, std::size_t off);

// Counts the tools' levels (unknown ones never count) into `levelCountWords`.
template <class Tools>
std::string levelCounts(const Tools& tools) {
    std::size_t allow = 0, ask = 0, off = 0;
    for (const auto& t : tools) {
        switch (t.level.kind()) {
            case BotToolLevel::Case::allow: ++allow; break;
            case BotToolLevel::Case::ask: ++ask; break;
            case BotToolLevel::Case::off: ++off; break;
            case BotToolLevel::Case::unknown: break;
        }
    }
    return levelCountWords(allow, ask, off);
}

// "bot: Word" for each own level that differs from `level`, joined with ", "; none when none differs.
template <class Owns>
std::optional<std::string> levelExceptions(const BotToolLevel& level, const Owns& bots) {
    std::string out;
    bool any = false;
    for (const auto& own : bots) {
        if (own.level == level) continue;
        if (any) out += ", ";
        out += own.bot;
        out += ": ";
        out += own.level.word();
        any = true;
    }
    if (!any) return std::nullopt;
    return out;
}

// allow, ask, off; ask and off when allow may not be chosen.
std::vector<BotToolLevel> levelChoices(bool canAllow);

}  // namespace library
}  // namespace velto::kit
