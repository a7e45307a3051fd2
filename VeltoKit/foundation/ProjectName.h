#pragma once
// The one display name of a project, drawn from its id (a folder path or a slug).

#include <string>
#include <string_view>

namespace velto::kit {

// The last piece of the path, split into words at "-" and "_", each capitalised (or as the word table
// writes it: TV, AI, iOS, ...), joined by single spaces. Never fails.
std::string projectName(std::string_view id);

}  // namespace velto::kit
