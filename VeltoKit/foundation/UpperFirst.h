#pragma once
// A text with its first character, as a person counts characters, upper-cased and the rest unchanged:
// "scout" gives "Scout", "ébène" gives "Ébène"; the empty text stays empty.

#include <string>
#include <string_view>

namespace velto::kit {

std::string upperFirst(std::string_view text);

}  // namespace velto::kit
