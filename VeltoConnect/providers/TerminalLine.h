#pragma once
// The line that lets Terminal find a provider's program: which profile file the login shell reads, the
// export line that puts the program's folder in front of PATH, adding it once, and reading which file
// the login shell itself finds.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"

namespace velto::connect {

// The marker around the login shell's answer.
inline constexpr std::string_view whereMarker = "__velto_where__";

// ~/.bash_profile for a bash login shell, else ~/.zprofile.
std::string profileFile(std::string_view shell, std::string_view home);
// export PATH="<folder>:$PATH", the folder written as $HOME or $HOME/... when it lies in the home folder.
std::string pathExportLine(std::string_view folder, std::string_view home);
// A line break, a comment naming the program, and the export line.
std::string pathLineBlock(std::string_view name, std::string_view folder, std::string_view home);
// Whether a folder can go between the export line's double quotes as plain text.
bool quotableFolder(std::string_view folder);

// Appends the block to the profile unless the export line is already there (false then). The file is
// replaced whole and atomically (through a link, to its target, keeping its mode); a file that exists
// but can't be read, a folder that can't be quoted or an unsafe name fails and leaves it untouched.
platform::Result<bool> addPathLine(std::string_view name, std::string_view folder, std::string_view shell,
                                   std::string_view home);

// The command the login shell runs to say which file it finds for the program.
std::string whereCommand(std::string_view name);
// The path between the first two markers, when it is absolute; none otherwise.
std::optional<std::string> whereAnswer(std::string_view output);
// Both paths name the same file once every link is resolved.
bool sameProgram(const std::string& a, const std::string& b);

}  // namespace velto::connect
