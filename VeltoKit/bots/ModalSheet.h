#pragma once
// The sheets a bots screen can present, and the one shown when several are asked for at once.

#include <optional>
#include <string_view>
#include <vector>

namespace velto::kit {

enum class ModalSheet { review, archived, addProject, newBot, newGroup };

// review, archived, addProject, newBot, newGroup.
const std::vector<ModalSheet>& allModalSheets();
// The case name, also its id.
std::string_view rawValue(ModalSheet sheet);
std::optional<ModalSheet> modalSheet(std::string_view raw);
// The first asked for of review, archived, addProject, newBot, newGroup.
std::optional<ModalSheet> currentSheet(bool archived, bool addProject, bool newBot, bool newGroup, bool review);

}  // namespace velto::kit
