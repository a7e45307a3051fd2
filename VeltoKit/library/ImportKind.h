#pragma once
// The kind of a thing brought in from another assistant's folders.

#include <optional>
#include <string_view>
#include <vector>

namespace velto::kit {

enum class ImportKind { skill, rule, tool, app };

// skill, rule, tool, app.
const std::vector<ImportKind>& allImportKinds();
// "skill", "rule", "tool", "app"; also its id.
std::string_view rawValue(ImportKind kind);
// "Skills", "Rules", "Connected tools", "Apps".
std::string_view plural(ImportKind kind);
// "skill", "rules file", "tool", "app".
std::string_view singular(ImportKind kind);
// Exactly the four raw values.
std::optional<ImportKind> importKind(std::string_view raw);
// The hub's kind word, compared exactly: "rule"; "mcp", "tool" and "connector"; "app"; anything else is a
// skill.
ImportKind importKindFromHub(std::string_view word);

}  // namespace velto::kit
