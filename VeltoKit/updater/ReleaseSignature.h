#pragma once
// Who signed a release: its file's bytes carry a 64-byte Ed25519 signature in "<name>.sig" beside it,
// checked under the team's public key. The key is a setting ("updates.teamKey", base64 of the 32 key
// bytes) whose default is the team's release key built in here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/defaults/UserDefaults.h"

namespace velto::kit::ReleaseSignature {

inline constexpr const char* teamKeyKey = "updates.teamKey";
inline constexpr const char* builtInTeamKey = "DiUT/Q9xy677hJZ9/yPUqGnZyjdns/Qe25izMR5GRuA=";
inline constexpr std::size_t signatureSize = 64;

// The key releases are checked under: the setting when it is text, else the built-in one.
std::string teamKey(const platform::UserDefaults& defaults);

// "<file>.sig".
std::filesystem::path signatureFile(const std::filesystem::path& file);

// None when the file's bytes verify under the key with the signature beside it; else the sentence that
// refuses it. An unreadable key refuses every file.
std::optional<std::string> problem(const std::filesystem::path& file, std::string_view teamKeyBase64);

}  // namespace velto::kit::ReleaseSignature
