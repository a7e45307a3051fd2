#pragma once
// The process environment, the home folder and the user's temporary folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

using Environment = std::map<std::string, std::string>;

// A copy of this process's environment.
Environment processEnvironment();

// HOME when it is set and absolute; else the password database's entry for the real user.
std::filesystem::path homeFolder();
std::filesystem::path homeFolder(const Environment& env);

// TMPDIR when set and absolute, else /tmp.
std::filesystem::path temporaryFolder(const Environment& env);

// Turns an environment map into the "NAME=value" texts that exec calls take.
std::vector<std::string> environmentStrings(const Environment& env);

}  // namespace velto::platform
