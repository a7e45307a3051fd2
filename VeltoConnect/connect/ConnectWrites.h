#pragma once
// The application's small files in the connect folder besides its notes and set-up record: the recheck
// ask, the providers' chosen modes and the "off" list of "shares.json". Every file is replaced whole and
// atomically; a failed write leaves the old file as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"

namespace velto::connect {

// Makes the folder and any missing parents, each new one private to the user (0700). An existing
// folder is fine and left as it is.
platform::Result<platform::Done> makePrivateFolder(const std::filesystem::path& folder);

// Replaces "recheck" in an existing folder with exactly the text's bytes.
platform::Result<platform::Done> writeRecheck(std::string_view text, const std::filesystem::path& folder);

// Sets the provider's "mode" (and "install" when given) in "choices.json", keeping everything else.
// Main thread only.
platform::Result<platform::Done> saveProviderChoice(std::string_view provider, std::string_view mode,
                                                    const std::optional<std::string>& install,
                                                    const std::filesystem::path& folder);

// The whole new "shares.json" with `name` moved to the end of the "off" list, or taken out of it.
// Other members are kept. Bytes that are present but not a JSON object fail rather than give a file
// that would drop what the agents wrote. Main thread only.
platform::Result<std::string> sharesFile(const std::optional<std::string>& bytes, std::string_view name, bool off);

// Reads "shares.json" afresh, applies `sharesFile` and replaces the file. A file that exists but can't
// be read fails and is left alone. Main thread only.
platform::Result<platform::Done> writeShares(std::string_view name, bool off, const std::filesystem::path& folder);

}  // namespace velto::connect
