/*
 * Reads and writes a connector's tool with its levels, and holds the text and level helpers that
 * the library types share. ConnectorTool's own methods mostly hand over to the functions in the
 * library namespace, which work on plain arguments and keep no state.
 */
#include "VeltoKit/library/ConnectorTool.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/library/LibraryJson.h"

namespace velto::kit {
namespace {
namespace json = platform::json;
}  // namespace

ConnectorTool::Own ConnectorTool::Own::read(const json::Obj& o) {
    return Own{o.required<std::string>("bot"), o.required<BotToolLevel>("level")};
}

json::Ordered ConnectorTool::Own::toJson() const {
    json::Ordered out;
    out["bot"] = bot;
    out["level"] = level.rawValue();
    return out;
}

std::string ConnectorTool::shortName() const { return library::afterFirstPiece(name, '/'); }

std::vector<BotToolLevel> ConnectorTool::choices() const { return library::levelChoices(canAllow); }

std::optional<std::string> ConnectorTool::exceptions() const { return library::levelExceptions(level, bots); }

ConnectorTool ConnectorTool::read(const json::Obj& o) {
    ConnectorTool t;
    t.name = o.required<std::string>("name");
    t.title = o.optional<std::string>("title", "");
    t.description = o.optional<std::string>("description", "");
    t.risk = o.optional<std::string>("risk", "change");
    t.level = o.optional<BotToolLevel>("level", BotToolLevel::ask());
    // Needs t.risk already read, because the default depends on it: a missing "risk" becomes
    // "change" and so may be allowed, while an explicit "canAllow" wins even for a risky tool.
    t.canAllow = o.optional<bool>("canAllow", t.risk != "risky");
    t.bots = o.lenientList<Own>("bots");
    return t;
}

json::Ordered ConnectorTool::toJson() const { return library::toolJson(*this); }

namespace library {

std::string afterFirstPiece(std::string_view text, char separator) {
    // Leading separators are skipped first, so for "/x" the first piece starts at 1.
    const size_t start = text.find_first_not_of(separator);
    if (start == std::string_view::npos) return std::string(text);
    const size_t end = text.find(separator, start);
    // With no second piece the first is returned without its trailing separator: "a/" gives "a".
    // When end is npos the length is oversized and substr stops at the end of the text.
    if (end == std::string_view::npos || end + 1 == text.size()) return std::string(text.substr(start, end - start));
    return std::string(text.substr(end + 1));
}

std::string levelCountWords(std::size_t allow, std::size_t ask, std::size_t off) {
    std::string out;
    // Must stay in the order of BotToolLevel::all(), whose entry at the same index supplies the
    // word.
    const std::size_t counts[] = {allow, ask, off};
    for (std::size_t i = 0; i < 3; ++i) {
        if (counts[i] == 0) continue;
        // Tests the text rather than the index, so a zero count in front leaves no leading dot: 0,
        // 2, 1 starts directly with the 2.
        if (!out.empty()) out += " \u00b7 ";
        out += std::to_string(counts[i]);
        out += ' ';
        out += BotToolLevel::all()[i].word();
    }
    return out;
}

std::vector<BotToolLevel> levelChoices(bool canAllow) {
    if (canAllow) return BotToolLevel::all();
    return {BotToolLevel::ask(), BotToolLevel::off()};
}

}  // namespace library
}  // namespace velto::kit
