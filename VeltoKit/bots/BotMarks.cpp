/*
 * Keeps one fixed table of marks and answers questions about a stored symbol from it. `choice`
 * scans the table for an exact, case-sensitive match, and `drawn` builds on it to decide whether
 * anything goes over the orb.
 */
#include "VeltoKit/bots/BotMarks.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

BotMarkChoice BotMarkChoice::read(const platform::json::Obj& o) {
    // Values fill the fields by position; all three are strings, so a swapped pair would still
    // compile.
    return BotMarkChoice{o.required<std::string>("symbol"), o.required<std::string>("name"),
                         o.required<std::string>("lucide")};
}

platform::json::Ordered BotMarkChoice::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["symbol"] = symbol;
    out["name"] = name;
    out["lucide"] = lucide;
    return out;
}

const std::vector<BotMarkChoice>& BotMarks::all() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<BotMarkChoice> marks = {
        {"circle.fill", "Dot", "circle"},
        {"crown", "Lead", "crown"},
        {"envelope", "Mail", "mail"},
        {"tray.full", "Inbox", "inbox"},
        {"dollarsign", "Money", "dollar-sign"},
        {"house", "Home", "house"},
        {"briefcase", "Jobs", "briefcase"},
        {"trophy", "Sports", "trophy"},
        {"magnifyingglass", "Search", "search"},
        {"chevron.left.forwardslash.chevron.right", "Code", "code"},
        {"hammer", "Build", "hammer"},
        {"checkmark.seal", "Review", "badge-check"},
        {"pencil.line", "Write", "pencil-line"},
        {"checklist", "Plan", "list-checks"},
        {"sparkle", "Spark", "sparkle"},
        {"square.dashed", "Blank", "square-dashed"},
    };
    return marks;
}

std::optional<BotMarkChoice> BotMarks::choice(const std::optional<std::string>& symbol) {
    if (!symbol) return std::nullopt;
    for (const auto& mark : all())
        if (mark.symbol == *symbol) return mark;
    return std::nullopt;
}

std::optional<std::string> BotMarks::drawn(const std::optional<std::string>& symbol) {
    // "crown" gives "crown", while "circle.fill" gives none although it is in the table, because
    // the orb alone is that dot.
    if (!symbol || *symbol == plain || !choice(symbol)) return std::nullopt;
    return *symbol;
}

}  // namespace velto::kit
