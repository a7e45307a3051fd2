/*
 * Ties each kind to its fixed words and reads kinds back from words. `rawValue` and `importKind`
 * are exact opposites, while `importKindFromHub` takes a looser set of words and gives a kind for
 * whatever it is handed. A new kind needs a case in the three switches and a place in
 * `allImportKinds`, which `importKind` searches.
 */
#include "VeltoKit/library/ImportKind.h"

namespace velto::kit {

const std::vector<ImportKind>& allImportKinds() {
    static const std::vector<ImportKind> kinds = {ImportKind::skill, ImportKind::rule, ImportKind::tool, ImportKind::app};
    return kinds;
}

std::string_view rawValue(ImportKind kind) {
    switch (kind) {
        case ImportKind::skill: return "skill";
        case ImportKind::rule: return "rule";
        case ImportKind::tool: return "tool";
        case ImportKind::app: return "app";
    }
    return "skill";
}

std::string_view plural(ImportKind kind) {
    switch (kind) {
        case ImportKind::skill: return "Skills";
        case ImportKind::rule: return "Rules";
        case ImportKind::tool: return "Connected tools";
        case ImportKind::app: return "Apps";
    }
    return "Skills";
}

std::string_view singular(ImportKind kind) {
    switch (kind) {
        case ImportKind::skill: return "skill";
        case ImportKind::rule: return "rules file";
        case ImportKind::tool: return "tool";
        case ImportKind::app: return "app";
    }
    return "skill";
}

std::optional<ImportKind> importKind(std::string_view raw) {
    for (ImportKind k : allImportKinds())
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

// The match is exact, so "Rule" or "rules" ends up a skill just as an unknown word does.
ImportKind importKindFromHub(std::string_view word) {
    if (word == "rule") return ImportKind::rule;
    if (word == "mcp" || word == "tool" || word == "connector") return ImportKind::tool;
    if (word == "app") return ImportKind::app;
    return ImportKind::skill;
}

}  // namespace velto::kit
