#pragma once
// Finding a program by its name along a search path, as a shell would: the path's folders in order, the
// first executable regular file of that name. Only absolute folders count, so what a program resolves to
// never depends on the folder this process happens to run in.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::platform {

// The absolute folders of a colon-separated search path, in order; empty and relative pieces are left out.
std::vector<std::filesystem::path> searchFolders(std::string_view path);

// The first executable regular file (links followed) named `name` in the folders; none for a name that is
// empty or holds a slash.
std::optional<std::filesystem::path> findProgram(std::string_view name, const std::vector<std::filesystem::path>& folders);

// `name` along the environment's PATH; `fallback` stands for a PATH that is missing or empty.
std::optional<std::filesystem::path> findOnPath(const Environment& environment, std::string_view name,
                                                std::string_view fallback = {});

}  // namespace velto::platform
